// The Java bridge against a real JVM running tests/jvm/AppActivity.java.
//
// One JVM per process: every test starts the shared bridge, which makes the JVM the first time and
// joins it afterwards, so the tests pass both one per process (ctest) and all in one process. The
// JVM runs with -Xcheck:jni, and each test fails if the JVM printed a warning, e.g. a JNI call
// made with an exception pending or local references piling up.
#include <jni.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/java_bridge.h"
#include "engine/system/engine.h"

// LeakSanitizer sees the JVM's own allocations, which it keeps until the process ends: suppress
// those of the JVM's libraries only, so that leaks of ours are still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\n"
           "leak:libjava.so\n"
           "leak:libjli.so\n"
           "leak:libzip.so\n"
           "leak:libnio.so\n";
}

// HotSpot takes SIGSEGV on purpose (implicit null checks, safepoint polls, stack banging) and
// handles it itself, so ASan must let the JVM put its handler over ASan's own. That is what these
// two say, and today's defaults too; they are pinned here because handle_segv=2 (or
// allow_user_segv_handler=0) makes ASan abort at the JVM's first deliberate fault. ASan still
// reports native faults that happen before the JVM starts, and leak checking stays on.
extern "C" const char* __asan_default_options() {
    return "handle_segv=1:allow_user_segv_handler=1";
}

namespace {

constexpr const char* kTestId = "test-device-7f3a9c";
constexpr const char* kStringSig = "()Ljava/lang/String;";

// The calling thread's JNI environment in the JVM the bridge started.
JNIEnv* jni() {
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&vm, 1, &count) != JNI_OK || count == 0) return nullptr;
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_8) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

// Calls a static method of the test activity directly, not through the bridge.
jclass testActivity(JNIEnv* env) {
    jclass cls = env->FindClass("com/minimart/app/AppActivity");
    if (cls == nullptr) ADD_FAILURE() << "test activity not on the class path";
    return cls;
}

// -Xcheck:jni insists on a check after each call into Java, the tests' own calls included.
void expectNoThrow(JNIEnv* env) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    env->ExceptionClear();
    ADD_FAILURE() << "the test activity threw";
}

std::string recordedCalls() {
    JNIEnv* env = jni();
    jclass cls = testActivity(env);
    jmethodID id = env->GetStaticMethodID(cls, "calls", kStringSig);
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(cls, id));
    expectNoThrow(env);
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string out = chars;
    env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(cls);
    return out;
}

int staticInt(const char* method) {
    JNIEnv* env = jni();
    jclass cls = testActivity(env);
    jint value = env->CallStaticIntMethod(cls, env->GetStaticMethodID(cls, method, "()I"));
    expectNoThrow(env);
    env->DeleteLocalRef(cls);
    return value;
}

void resetActivity() {
    JNIEnv* env = jni();
    jclass cls = testActivity(env);
    env->CallStaticVoidMethod(cls, env->GetStaticMethodID(cls, "reset", "()V"));
    expectNoThrow(env);
    env->DeleteLocalRef(cls);
}

engine::JavaBridgeSettings testSettings() {
    return {.classPath = MINIMART_TEST_JAR,
            .activityClass = "com/minimart/app/AppActivity",
            .jvmOptions = {"-Xcheck:jni"}};
}

size_t logLines() {
    return engine::trace().events("log").size();
}

nlohmann::json javaEvent(const std::string& method, const std::string& sig,
                         const nlohmann::json& args, bool found) {
    return {{"method", method}, {"sig", sig}, {"args", args}, {"found", found}};
}

// The "java" events without their time stamp.
std::vector<nlohmann::json> javaEvents() {
    std::vector<nlohmann::json> out;
    for (nlohmann::json e : engine::trace().events("java")) {
        e.erase("t");
        e.erase("ev");
        out.push_back(e);
    }
    return out;
}

class JavaBridgeTest : public testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(bridge().start(testSettings()));
        ASSERT_NE(jni(), nullptr);
        resetActivity();
        engine::trace().openMemory();
    }

    void TearDown() override {
        engine::trace().close();
        engine::setLogQuiet(false);
        const std::string jvmOutput = testing::internal::GetCapturedStdout();
        std::fputs(jvmOutput.c_str(), stdout);
        EXPECT_EQ(jvmOutput.find("WARNING"), std::string::npos) << "the JVM complained";
        JNIEnv* env = jni();
        EXPECT_FALSE(env->ExceptionCheck()) << "a JNI exception was left pending";
        env->ExceptionClear();
    }

    static engine::JavaBridge& bridge() { return engine::javaBridge(); }
};

TEST_F(JavaBridgeTest, GameCallsReachJavaWithTheirArguments) {
    EXPECT_TRUE(bridge().available());
    EXPECT_TRUE(bridge().callStaticVoid("loadAd", "(I)V", {2}));
    EXPECT_TRUE(bridge().callStaticVoid("showAd", "(I)V", {2}));
    EXPECT_TRUE(bridge().callStaticVoid("hideAd", "(I)V", {1}));
    EXPECT_EQ(bridge().callStaticString("getUniqueID", kStringSig), kTestId);
    EXPECT_TRUE(bridge().callStaticVoid("pair", "(II)V", {3, -4}));

    EXPECT_EQ(recordedCalls(), "loadAd(2);showAd(2);hideAd(1);getUniqueID();pair(3,-4)");
    EXPECT_EQ(javaEvents(), (std::vector<nlohmann::json>{
                                javaEvent("loadAd", "(I)V", {2}, true),
                                javaEvent("showAd", "(I)V", {2}, true),
                                javaEvent("hideAd", "(I)V", {1}, true),
                                javaEvent("getUniqueID", kStringSig, nlohmann::json::array(), true),
                                javaEvent("pair", "(II)V", {3, -4}, true),
                            }));
    EXPECT_EQ(logLines(), 0u);
}

TEST_F(JavaBridgeTest, DeviceIdIsNeverTracedOrLogged) {
    // A failing call next to it, so that the log and the trace both have something to say.
    bridge().callStaticString("throwingID", kStringSig);
    ASSERT_EQ(bridge().callStaticString("getUniqueID", kStringSig), kTestId);
    ASSERT_FALSE(engine::trace().events().empty());
    for (const auto& e : engine::trace().events()) {
        EXPECT_EQ(e.dump().find(kTestId), std::string::npos) << e.dump();
        EXPECT_FALSE(e.contains("result")) << e.dump();
    }
}

TEST_F(JavaBridgeTest, StringsComeBackAsStandardUtf8) {
    // JNI's own "UTF" encodes NUL and characters beyond the BMP differently from UTF-8.
    using namespace std::string_literals;
    EXPECT_EQ(bridge().callStaticString("greeting", kStringSig), "Zo\xC3\xAB \xF0\x9F\x8D\x8E\0!"s);
}

TEST_F(JavaBridgeTest, NoLocalReferenceOutlivesACall) {
    // -Xcheck:jni warns (and TearDown fails) once more than 32 local references are live; the
    // returned strings must also be collectable when the bridge is done with them.
    for (int i = 0; i < 50; ++i) {
        bridge().callStaticVoid("loadAd", "(I)V", {i});
        bridge().callStaticVoid("noSuchMethod", "(I)V", {i});
        bridge().callStaticString("getUniqueID", kStringSig);
        bridge().callStaticString("throwingID", kStringSig);
    }
    EXPECT_EQ(staticInt("liveIds"), 0);
}

TEST_F(JavaBridgeTest, MissingMethodIsSkippedSilentlyAndLaterCallsWork) {
    EXPECT_FALSE(bridge().callStaticVoid("noSuchMethod", "(I)V", {1}));
    EXPECT_FALSE(bridge().callStaticVoid("loadAd", "(II)V", {1, 2}));  // right name, other sig
    EXPECT_EQ(bridge().callStaticString("noSuchString", kStringSig), std::nullopt);
    EXPECT_FALSE(jni()->ExceptionCheck());
    EXPECT_TRUE(bridge().callStaticVoid("loadAd", "(I)V", {2}));

    EXPECT_EQ(recordedCalls(), "loadAd(2)");
    EXPECT_EQ(javaEvents(),
              (std::vector<nlohmann::json>{
                  javaEvent("noSuchMethod", "(I)V", {1}, false),
                  javaEvent("loadAd", "(II)V", {1, 2}, false),
                  javaEvent("noSuchString", kStringSig, nlohmann::json::array(), false),
                  javaEvent("loadAd", "(I)V", {2}, true),
              }));
    EXPECT_EQ(logLines(), 0u);
}

TEST_F(JavaBridgeTest, MissingClassIsSkippedSilently) {
    engine::JavaBridge other;
    other.attach(jni(), "com/minimart/app/NoSuchActivity");
    EXPECT_TRUE(other.available());
    EXPECT_FALSE(other.callStaticVoid("loadAd", "(I)V", {2}));
    EXPECT_EQ(other.callStaticString("getUniqueID", kStringSig), std::nullopt);
    EXPECT_FALSE(jni()->ExceptionCheck());
    EXPECT_TRUE(bridge().callStaticVoid("showAd", "(I)V", {2}));

    EXPECT_EQ(recordedCalls(), "showAd(2)");
    EXPECT_EQ(javaEvents().at(0), javaEvent("loadAd", "(I)V", {2}, false));
    EXPECT_EQ(logLines(), 0u);
}

TEST_F(JavaBridgeTest, ExceptionsAndNullResultsAreClearedAndCallsGoOn) {
    engine::JavaBridge broken;
    broken.attach(jni(), "com/minimart/app/BrokenActivity");

    // Thrown: found and called, one log line that names the method but not the message.
    EXPECT_TRUE(broken.callStaticVoid("loadAd", "(I)V", {2}));
    EXPECT_EQ(bridge().callStaticString("throwingID", kStringSig), std::nullopt);
    // Null: found, no result, nothing to log.
    EXPECT_EQ(broken.callStaticString("getUniqueID", kStringSig), std::nullopt);
    EXPECT_FALSE(broken.callStaticVoid("showAd", "(I)V", {2}));  // missing in this activity
    EXPECT_FALSE(jni()->ExceptionCheck());
    EXPECT_TRUE(bridge().callStaticVoid("hideAd", "(I)V", {1}));

    EXPECT_EQ(recordedCalls(), "throwingID();hideAd(1)");
    const auto logs = engine::trace().events("log");
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0]["msg"].get<std::string>().find("loadAd(I)V"), std::string::npos);
    EXPECT_NE(logs[1]["msg"].get<std::string>().find("throwingID"), std::string::npos);
    for (const auto& line : logs) {
        EXPECT_EQ(line["msg"].get<std::string>().find("not ready"), std::string::npos);
    }
    const auto events = javaEvents();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0]["found"], true);
    EXPECT_EQ(events[2], javaEvent("getUniqueID", kStringSig, nlohmann::json::array(), true));
    EXPECT_EQ(events[3]["found"], false);
}

// Signatures and arguments that do not fit: nothing reaches Java, one log line each.
struct Mismatch {
    const char* method;
    const char* sig;
    std::vector<int> args;
};

TEST_F(JavaBridgeTest, CallsTheBridgeCannotMarshalAreRefusedWithOneLogLine) {
    const std::vector<Mismatch> cases = {
        {"loadAd", "(J)V", {2}},     // a long
        {"loadAd", "(I)I", {2}},     // a result from a void call
        {"loadAd", "(I)V", {}},      // too few arguments
        {"loadAd", "(I)V", {1, 2}},  // too many
        {"loadAd", "I)V", {2}},      // malformed
        {"loadAd", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        engine::trace().clear();
        EXPECT_FALSE(bridge().callStaticVoid(c.method, c.sig, c.args));
        EXPECT_EQ(logLines(), 1u);
        EXPECT_EQ(javaEvents(),
                  (std::vector<nlohmann::json>{javaEvent(c.method, c.sig, c.args, false)}));
    }
    for (const char* sig : {"()I", "(I)Ljava/lang/String;", "()Ljava/lang/Object;"}) {
        SCOPED_TRACE(sig);
        engine::trace().clear();
        EXPECT_EQ(bridge().callStaticString("getUniqueID", sig), std::nullopt);
        EXPECT_EQ(logLines(), 1u);
        EXPECT_EQ(javaEvents().at(0)["found"], false);
    }
    EXPECT_EQ(recordedCalls(), "");
}

TEST_F(JavaBridgeTest, WithoutAClassPathEveryCallIsSkippedAndTraced) {
    engine::JavaBridge none;
    EXPECT_FALSE(none.start({}));
    EXPECT_FALSE(none.available());
    EXPECT_FALSE(none.callStaticVoid("loadAd", "(I)V", {2}));
    EXPECT_FALSE(none.callStaticVoid("showAd", "(I)V", {2}));
    EXPECT_FALSE(none.callStaticVoid("hideAd", "(I)V", {1}));
    EXPECT_EQ(none.callStaticString("getUniqueID", kStringSig), std::nullopt);

    // A detached bridge is back to none.
    engine::JavaBridge detached;
    detached.attach(jni(), "com/minimart/app/AppActivity");
    detached.detach();
    EXPECT_FALSE(detached.available());
    EXPECT_FALSE(detached.callStaticVoid("loadAd", "(I)V", {2}));

    EXPECT_EQ(recordedCalls(), "");
    EXPECT_EQ(javaEvents(),
              (std::vector<nlohmann::json>{
                  javaEvent("loadAd", "(I)V", {2}, false),
                  javaEvent("showAd", "(I)V", {2}, false),
                  javaEvent("hideAd", "(I)V", {1}, false),
                  javaEvent("getUniqueID", kStringSig, nlohmann::json::array(), false),
                  javaEvent("loadAd", "(I)V", {2}, false),
              }));
    EXPECT_EQ(logLines(), 0u);
}

TEST_F(JavaBridgeTest, SecondStartJoinsTheRunningJvmOnlyWithItsClassPath) {
    engine::JavaBridge joined;
    EXPECT_TRUE(joined.start(
        {.classPath = MINIMART_TEST_JAR, .activityClass = "com/minimart/app/BrokenActivity"}));
    EXPECT_EQ(joined.activityClass(), "com/minimart/app/BrokenActivity");
    EXPECT_FALSE(joined.callStaticVoid("showAd", "(I)V", {2}));  // BrokenActivity has none
    EXPECT_EQ(logLines(), 0u);

    engine::JavaBridge elsewhere;
    EXPECT_FALSE(elsewhere.start({.classPath = "/nonexistent/other.jar"}));
    EXPECT_FALSE(elsewhere.available());
    EXPECT_EQ(logLines(), 1u);

    // A class path without the activity class: started, with one line that says so.
    engine::JavaBridge wrongClass;
    EXPECT_TRUE(wrongClass.start(
        {.classPath = MINIMART_TEST_JAR, .activityClass = "com/minimart/app/NoSuchActivity"}));
    EXPECT_EQ(logLines(), 2u);
}

TEST_F(JavaBridgeTest, JvmLeavesTheGamesSignalsAlone) {
    // Without -Xrs the JVM takes SIGINT and SIGTERM and ends the process from its own thread,
    // behind the game's back.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

TEST(JavaBridgeStart, ClassPathComesFromTheEnvironment) {
    setenv("MINIMART_JAVA_CLASSPATH", "/opt/app/activity.jar", 1);
    EXPECT_EQ(engine::javaClassPathFromEnvironment(), "/opt/app/activity.jar");
    unsetenv("MINIMART_JAVA_CLASSPATH");
    EXPECT_EQ(engine::javaClassPathFromEnvironment(), "");
}

// A JVM that cannot start: run in a fresh process (the JVM of this one may already be running),
// where a bad option makes JNI_CreateJavaVM fail.
TEST(JavaBridgeStart, JvmThatCannotStartIsReportedInOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            engine::setLogVerbose(true);  // the log line on the terminal, where the test reads it
            engine::JavaBridge bridge;
            const bool started =
                bridge.start({.classPath = MINIMART_TEST_JAR, .jvmOptions = {"-Xno-such-option"}});
            std::exit(!started && !bridge.available() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Java bridge: cannot start a JVM with class path");
}

}  // namespace
