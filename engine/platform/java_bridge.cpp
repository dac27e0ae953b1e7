#include "engine/platform/java_bridge.h"

#if MINIMART_HAVE_JNI
#include <jni.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/shared_library.h"

namespace engine {

namespace {

constexpr const char* kStringSig = "()Ljava/lang/String;";

#if MINIMART_HAVE_JNI
constexpr jint kJniVersion = JNI_VERSION_1_8;

// The embedded JVM, shared by every bridge of the process: HotSpot cannot make a second one, not
// even after the first is destroyed, so it is never destroyed.
struct EmbeddedJvm {
    JavaVM* vm = nullptr;
    std::string classPath;
};

EmbeddedJvm& embeddedJvm() {
    static EmbeddedJvm jvm;
    return jvm;
}

// JNI_CreateJavaVM from the JVM's library, loaded when a class path is first given: a run without
// one never maps the JVM. The library is the one this build was made against (its folder is not
// on the loader's path); nullptr (one log line) when it cannot be loaded.
decltype(&JNI_CreateJavaVM) createJavaVm() {
    static const auto create = []() -> decltype(&JNI_CreateJavaVM) {
        static const SharedLibrary lib(MINIMART_JVM_LIBRARY, "the Java bridge has no activity");
        decltype(&JNI_CreateJavaVM) fn = nullptr;
        return lib.isOpen() && lib.bind(fn, "JNI_CreateJavaVM") ? fn : nullptr;
    }();
    return create;
}

#endif  // MINIMART_HAVE_JNI

// The number of int parameters of a "(I...I)V" signature, or nullopt for any other shape.
std::optional<size_t> intArity(const std::string& sig) {
    if (sig.size() < 3 || sig.front() != '(' || sig.substr(sig.size() - 2) != ")V") {
        return std::nullopt;
    }
    const std::string params = sig.substr(1, sig.size() - 3);
    if (params.find_first_not_of('I') != std::string::npos) return std::nullopt;
    return params.size();
}

#if MINIMART_HAVE_JNI
// Looks the class and the static method up. On success `cls` holds a local reference the caller
// deletes; on failure nothing is held and the lookup's exception is cleared, so that the next JNI
// call is legal.
jmethodID findStatic(JNIEnv* env, const std::string& className, const std::string& method,
                     const std::string& sig, jclass* cls) {
    *cls = env->FindClass(className.c_str());
    if (*cls == nullptr) {
        env->ExceptionClear();  // NoClassDefFoundError
        return nullptr;
    }
    jmethodID id = env->GetStaticMethodID(*cls, method.c_str(), sig.c_str());
    if (id == nullptr) {
        env->ExceptionClear();  // NoSuchMethodError
        env->DeleteLocalRef(*cls);
        *cls = nullptr;
    }
    return id;
}

// Clears what the Java method threw, with one log line that names the method (not the message:
// it may carry data the game must not log). True if it threw.
bool clearThrown(JNIEnv* env, const std::string& method, const std::string& sig) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    log("Java bridge: %s%s threw an exception", method.c_str(), sig.c_str());
    return true;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Standard UTF-8 from the string's UTF-16 (JNI's own "UTF" is modified UTF-8: NUL as two bytes,
// characters beyond the BMP as encoded surrogates). A lone surrogate becomes U+FFFD.
std::string toUtf8(JNIEnv* env, jstring text) {
    const jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

#endif  // MINIMART_HAVE_JNI

void traceCall(const std::string& method, const std::string& sig, const std::vector<int>& args,
               bool found) {
    engine::trace().emit("java",
                         {{"method", method}, {"sig", sig}, {"args", args}, {"found", found}});
}

#if MINIMART_HAVE_JNI
// The calling thread's environment in `vm`, attaching the thread if it is not yet attached.
JNIEnv* threadEnv(JavaVM* vm) {
    void* env = nullptr;
    if (vm->GetEnv(&env, kJniVersion) == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

// A class path without the activity starts a JVM all the same; say so once, at start, because
// the calls themselves skip a missing class without a word.
void reportMissingActivity(JNIEnv* env, const std::string& activityClass,
                           const JavaBridgeSettings& settings) {
    jclass cls = env->FindClass(activityClass.c_str());
    if (cls == nullptr) {
        env->ExceptionClear();
        log("Java bridge: %s is not on the class path %s", activityClass.c_str(),
            settings.classPath.c_str());
        return;
    }
    env->DeleteLocalRef(cls);
}
#endif  // MINIMART_HAVE_JNI

}  // namespace

std::string javaClassPathFromEnvironment() {
    const char* value = std::getenv("MINIMART_JAVA_CLASSPATH");
    return value != nullptr ? value : "";
}

bool JavaBridge::start(const JavaBridgeSettings& settings) {
    if (settings.classPath.empty()) return false;
#if !MINIMART_HAVE_JNI
    // A build made without a JDK can start no JVM: there is no activity, as on a desktop without
    // a class path.
    log("Java bridge: this build has no Java support; class path %s is not used",
        settings.classPath.c_str());
    return false;
#else
    const std::string activity =
        settings.activityClass.empty() ? activityClass_ : settings.activityClass;
    EmbeddedJvm& jvm = embeddedJvm();
    if (jvm.vm != nullptr) {
        if (jvm.classPath != settings.classPath) {
            log("Java bridge: a JVM already runs with class path %s, cannot start one with %s",
                jvm.classPath.c_str(), settings.classPath.c_str());
            return false;
        }
        JNIEnv* env = threadEnv(jvm.vm);
        if (env == nullptr) {
            log("Java bridge: cannot attach this thread to the JVM (class path %s)",
                settings.classPath.c_str());
            return false;
        }
        attach(env, activity);
        reportMissingActivity(env, activity, settings);
        return true;
    }

    std::vector<std::string> texts = {"-Djava.class.path=" + settings.classPath,
                                      // The game handles its own SIGINT / SIGTERM: without
                                      // -Xrs the JVM would take them and exit the process.
                                      "-Xrs"};
    texts.insert(texts.end(), settings.jvmOptions.begin(), settings.jvmOptions.end());
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        options[i].optionString = texts[i].data();
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = kJniVersion;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;

    const auto create = createJavaVm();
    if (create == nullptr) return false;
    JavaVM* vm = nullptr;
    void* env = nullptr;
    const jint status = create(&vm, &env, &args);
    if (status != JNI_OK) {
        log("Java bridge: cannot start a JVM with class path %s (JNI error %d)",
            settings.classPath.c_str(), static_cast<int>(status));
        return false;
    }
    jvm.vm = vm;
    jvm.classPath = settings.classPath;
    attach(static_cast<JNIEnv*>(env), activity);
    reportMissingActivity(env_, activity, settings);
    return true;
#endif
}

void JavaBridge::attach(JNIEnv* env, std::string activityClass) {
    env_ = env;
    activityClass_ = std::move(activityClass);
}

void JavaBridge::detach() {
    env_ = nullptr;
}

bool JavaBridge::callStaticVoid(const std::string& method, const std::string& sig,
                                std::vector<int> intArgs) {
    bool found = false;
    const std::optional<size_t> arity = intArity(sig);
    if (!arity || *arity != intArgs.size()) {
        log("Java bridge: cannot call %s%s with %zu int arguments", method.c_str(), sig.c_str(),
            intArgs.size());
    } else if (env_ != nullptr) {
#if MINIMART_HAVE_JNI
        jclass cls = nullptr;
        if (jmethodID id = findStatic(env_, activityClass_, method, sig, &cls)) {
            // One slot at least: an empty vector's data() may be null.
            std::vector<jvalue> values(std::max<size_t>(intArgs.size(), 1));
            for (size_t i = 0; i < intArgs.size(); ++i) values[i].i = intArgs[i];
            env_->CallStaticVoidMethodA(cls, id, values.data());
            clearThrown(env_, method, sig);
            env_->DeleteLocalRef(cls);
            found = true;
        }
#endif
    }
    traceCall(method, sig, intArgs, found);
    return found;
}

std::optional<std::string> JavaBridge::callStaticString(const std::string& method,
                                                        const std::string& sig) {
    bool found = false;
    std::optional<std::string> result;
    if (sig != kStringSig) {
        log("Java bridge: cannot call %s%s, only %s returns a string", method.c_str(), sig.c_str(),
            kStringSig);
    } else if (env_ != nullptr) {
#if MINIMART_HAVE_JNI
        jclass cls = nullptr;
        if (jmethodID id = findStatic(env_, activityClass_, method, sig, &cls)) {
            jobject value = env_->CallStaticObjectMethod(cls, id);
            if (!clearThrown(env_, method, sig) && value != nullptr) {
                result = toUtf8(env_, static_cast<jstring>(value));
            }
            if (value != nullptr) env_->DeleteLocalRef(value);
            env_->DeleteLocalRef(cls);
            found = true;
        }
#endif
    }
    traceCall(method, sig, {}, found);
    return result;
}

}  // namespace engine
