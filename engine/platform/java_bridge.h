// Java bridge: calls static methods of the app's Java activity class by name and JNI signature.
//
//   engine::javaBridge().start({.classPath = engine::javaClassPathFromEnvironment()});
//   engine::javaBridge().callStaticVoid("showAd", "(I)V", {2});
//   auto id = engine::javaBridge().callStaticString("getUniqueID", "()Ljava/lang/String;");
// On Android the platform glue hands over the main thread's JNI environment with attach(). On the
// desktop start() runs an embedded JVM on the class path of a build of the activity; with no class
// path there is no activity and every call is skipped.
//
// Failure: the class and the method are looked up at every call; a call whose lookup fails is
// skipped without a log line (the activity may be older or newer than the game) and returns false.
// Exceptions thrown by the Java method are cleared and logged in one line. A signature the bridge
// cannot marshal is a programmer's mistake: skipped with one log line. No JNI exception is left
// pending and no local reference is kept after a call. Every attempted call is traced as "java"
// {method, sig, args, found}; results are never traced or logged (getUniqueID's device id is a
// persistent identifier of a child's device: the bridge hands it to the caller and keeps no copy).
//
// Threads: main thread only (the JNI environment belongs to the thread that started or attached).
// The embedded JVM lives until the process ends: a process can make only one. A build made
// without a JDK (no JNI found at configure time) has no JVM: start() says so and every call is
// skipped, as with no class path.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "engine/core/service.h"

// JNI's environment type, declared as <jni.h> declares it, so that the game builds without a JDK.
struct JNIEnv_;
using JNIEnv = JNIEnv_;

namespace engine {

// How the desktop build finds the activity.
struct JavaBridgeSettings {
    std::string classPath;  // empty: no JVM is started
    std::string activityClass =
        {};  // JNI class name; empty: the one the application gave the engine
    std::vector<std::string> jvmOptions = {};  // extra JVM options, e.g. "-Xcheck:jni"
};

// The environment variable MINIMART_JAVA_CLASSPATH, or empty when it is not set.
std::string javaClassPathFromEnvironment();

class JavaBridge {
public:
    // A bridge with no activity yet: every call is skipped until start() or attach().
    explicit JavaBridge(std::string activityClass = "AppActivity")
        : activityClass_(std::move(activityClass)) {}
    JavaBridge(const JavaBridge&) = delete;
    JavaBridge& operator=(const JavaBridge&) = delete;

    // Desktop: starts an embedded JVM with the class path, or joins the one this process already
    // started with the same class path. False, with one log line, if it cannot start (or the class
    // path differs from the running JVM's). An empty class path: false, nothing logged. A class
    // path without the activity class: true, with one log line that says so.
    bool start(const JavaBridgeSettings& settings);
    // Android: the main thread's JNI environment handed over by the platform glue (null: detach).
    void attach(JNIEnv* env, std::string activityClass);
    // Forgets the environment: every later call is skipped. The JVM itself keeps running.
    void detach();
    // True once start() or attach() has given the bridge a JNI environment.
    bool available() const { return env_ != nullptr; }
    // The JNI class name calls go to.
    const std::string& activityClass() const { return activityClass_; }

    // Calls a static void method whose arguments are all int: "(I)V", "(II)V", ... Returns whether
    // the method was found and called (true even if it threw).
    bool callStaticVoid(const std::string& method, const std::string& sig,
                        std::vector<int> intArgs);
    // For "()Ljava/lang/String;" methods: the result, or nullopt when not found / null / exception.
    std::optional<std::string> callStaticString(const std::string& method, const std::string& sig);

private:
    JNIEnv* env_ = nullptr;
    std::string activityClass_;
};

// The Java bridge of the engine that is alive.
inline JavaBridge& javaBridge() {
    return ServiceSlot<JavaBridge>::get();
}

}  // namespace engine
