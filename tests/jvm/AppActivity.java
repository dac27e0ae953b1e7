// Stand-in for the app's Java activity, loaded by the Java bridge tests into a real JVM.
//
// Each static method the game calls records its call in a list that the tests read back with
// calls(). BrokenActivity below is an activity that is out of step with the game: a method
// missing, one that throws, a device id that is null.
package com.minimart.app;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

public class AppActivity {
    public static final String TEST_ID = "test-device-7f3a9c";

    private static final List<String> CALLS = new ArrayList<>();
    private static final List<WeakReference<String>> HANDED_OUT = new ArrayList<>();

    public static void loadAd(int kind) {
        CALLS.add("loadAd(" + kind + ")");
    }

    public static void showAd(int kind) {
        CALLS.add("showAd(" + kind + ")");
    }

    public static void hideAd(int kind) {
        CALLS.add("hideAd(" + kind + ")");
    }

    // Two arguments: the bridge marshals any number of ints.
    public static void pair(int a, int b) {
        CALLS.add("pair(" + a + "," + b + ")");
    }

    // A fresh string each time, watched weakly, so that liveIds() can tell whether the native side
    // still holds a reference to one.
    public static String getUniqueID() {
        CALLS.add("getUniqueID()");
        String id = new String(TEST_ID);
        HANDED_OUT.add(new WeakReference<>(id));
        return id;
    }

    public static String throwingID() {
        CALLS.add("throwingID()");
        throw new IllegalStateException("no id in this test");
    }

    // Characters that JNI's modified UTF-8 encodes differently from UTF-8: beyond the BMP, NUL.
    public static String greeting() {
        return "Zo\u00eb \ud83c\udf4e\u0000!";
    }

    // "loadAd(2);showAd(2);..." in call order.
    public static String calls() {
        return String.join(";", CALLS);
    }

    public static void reset() {
        CALLS.clear();
        HANDED_OUT.clear();
    }

    // How many strings handed out by getUniqueID are still reachable after a full collection.
    public static int liveIds() {
        System.gc();
        int live = 0;
        for (WeakReference<String> ref : HANDED_OUT) {
            if (ref.get() != null) live++;
        }
        return live;
    }
}

// An activity built from other sources than the game expects.
final class BrokenActivity {
    public static void loadAd(int kind) {
        throw new IllegalStateException("ads are not ready: " + kind);
    }

    // showAd and hideAd are missing.

    public static String getUniqueID() {
        return null;
    }
}
