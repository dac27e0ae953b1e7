// Service slots: where code finds the one instance of an engine service through the service's
// free function (engine::trace(), engine::files(), engine::scheduler(), ...).
//
//   inline Trace& trace() { return ServiceSlot<Trace>::get(); }   // beside the service's class
//   ServiceSlot<Trace>::fill(trace.get());                         // the engine object, once built
//   if (Trace* t = ServiceSlot<Trace>::find()) t->emit("log");     // code that may run without one
//
// A slot lives with its service's own module, so a module reaches the services below it without
// knowing the engine object that owns them all (engine/system), which sits above every module.
// The engine object fills each slot as it builds the service and empties it before tearing the
// service down. Using a service while its slot is empty (no engine alive) is a programmer's
// mistake: get() aborts with a message. Main thread only.
#pragma once

namespace engine {

// Aborts with "a service was used while no engine is alive".
[[noreturn]] void serviceMissing();

template <class Service>
class ServiceSlot {
public:
    static Service* find() { return current_; }
    static Service& get() {
        if (!current_) serviceMissing();
        return *current_;
    }
    static void fill(Service* service) { current_ = service; }

private:
    static inline Service* current_ = nullptr;
};

}  // namespace engine
