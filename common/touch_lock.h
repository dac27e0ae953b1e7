// The global touch lock: the persistent boolean "touchState", one for the whole app. Its only
// reader that changes behaviour is the sound button, which only animates while the lock is off.
//
//   touchlock::switchOff();   // before a scene switch, while the exit dialog is open
//   if (touchlock::isOn()) { /* the press switches the sound */ }
// Main thread only.
#pragma once

namespace touchlock {
// "touchState", default true: a lock never written is on.
bool isOn();
// Stores true under "touchState".
void switchOn();
// Stores false under "touchState".
void switchOff();
}  // namespace touchlock
