/*
 * Turns the JSON text of a particle effect into a ParticleConfig. parseParticleConfig feeds each
 * top-level field to a FieldReader, which looks the name up in tables of member pointers, or
 * handles it by hand, and writes the checked value into the config. The field functions share one
 * convention: null means the field is dealt with, a text says why it was refused. A refused field
 * keeps the config's initial value and the rest still loads; only text that is not a JSON object
 * gives no config.
 */
#include "engine/content/particle_config.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace engine {

namespace {

using nlohmann::json;

constexpr double kAny = -kMaxParticleValue;  // no lower bound beyond the magnitude limit

// Plain numbers, each with the smallest value that makes sense for it.
struct NumberField {
    const char* name;
    float ParticleConfig::*member;
    double min;
};
// A further float field needs just a row here: its name, its member and its smallest allowed
// value. The upper limit is the same for all and is tested in number().
constexpr NumberField kNumbers[] = {
    {"emissionRate", &ParticleConfig::emissionRate, 0},
    {"life", &ParticleConfig::life, 0},
    {"lifeVariance", &ParticleConfig::lifeVariance, 0},
    {"angle", &ParticleConfig::angle, kAny},
    {"angleVariance", &ParticleConfig::angleVariance, 0},
    {"speed", &ParticleConfig::speed, kAny},
    {"speedVariance", &ParticleConfig::speedVariance, 0},
    {"startSize", &ParticleConfig::startSize, 0},
    {"startSizeVariance", &ParticleConfig::startSizeVariance, 0},
    {"endSize", &ParticleConfig::endSize, -1},  // -1: the start size
    {"endSizeVariance", &ParticleConfig::endSizeVariance, 0},
    {"startSpin", &ParticleConfig::startSpin, kAny},
    {"startSpinVariance", &ParticleConfig::startSpinVariance, 0},
    {"endSpin", &ParticleConfig::endSpin, kAny},
    {"endSpinVariance", &ParticleConfig::endSpinVariance, 0},
};

struct VecField {
    const char* name;
    Vec2 ParticleConfig::*member;
    double min;  // of each component
};
// The minimum holds for x and y alike: gravity may point any way, a variance may not be negative.
constexpr VecField kVecs[] = {
    {"gravity", &ParticleConfig::gravity, kAny},
    {"positionVariance", &ParticleConfig::positionVariance, 0},
};

// Has no minimum of its own, since color() holds every channel to 0..1.
struct ColorField {
    const char* name;
    Color ParticleConfig::*member;
};
constexpr ColorField kColors[] = {
    {"startColor", &ParticleConfig::startColor},
    {"startColorVariance", &ParticleConfig::startColorVariance},
    {"endColor", &ParticleConfig::endColor},
    {"endColorVariance", &ParticleConfig::endColorVariance},
};

// Reads one field into the config; on failure leaves it as it is and returns why.
class FieldReader {
public:
    // Keeps references to both arguments, so the config and the file name must outlive the reader.
    FieldReader(ParticleConfig& config, const std::string& file) : config_(config), file_(file) {}

    // The reason completes the sentence, as in "'life' is out of range; using the default". The
    // default is whatever the config already holds, because a refused field is never written.
    void read(const std::string& key, const json& value) {
        const char* why = dispatch(key, value);
        if (why) {
            log("particles: %s: '%s' %s; using the default", file_.c_str(), key.c_str(), why);
            logged_ = true;
        }
    }
    bool logged() const { return logged_; }

private:
    // Returns null also when it has logged a line of its own, for an unknown field or a lowered
    // maxParticles. Otherwise read() would add that the default is used.
    const char* dispatch(const std::string& key, const json& value) {
        if (key == "duration") return seconds(value, config_.duration);  // negative: endless
        for (const NumberField& f : kNumbers)
            if (key == f.name) return number(value, f.min, config_.*f.member);
        for (const VecField& f : kVecs)
            if (key == f.name) return vec(value, f.min, config_.*f.member);
        for (const ColorField& f : kColors)
            if (key == f.name) return color(value, config_.*f.member);
        if (key == "maxParticles") return maxParticles(value);
        if (key == "texture") {
            if (!value.is_string()) return "is not a string";
            config_.texture = value.get<std::string>();
            return nullptr;
        }
        if (key == "blend") return blend(value);
        log("particles: %s: unknown field '%s' ignored", file_.c_str(), key.c_str());
        logged_ = true;
        return nullptr;
    }

    // Writes to out only after both tests, which is what lets a refused field keep its default.
    // The limits are compared as double, before the value is narrowed to float, and are themselves
    // allowed: endSize takes -1 but not -1.5.
    static const char* number(const json& v, double min, float& out) {
        if (!v.is_number()) return "is not a number";
        const double d = v.get<double>();
        if (d < min || d > kMaxParticleValue) return "is out of range";
        out = static_cast<float>(d);
        return nullptr;
    }

    // A duration is read at the precision of the document's other numbers, so that an effect
    // emits, to the particle, what it always has (0.1 s is 0.100000001 s).
    static const char* seconds(const json& v, Seconds& out) {
        float f = 0;
        if (const char* why = number(v, kAny, f)) return why;
        out = f;
        return nullptr;
    }

    // Both types are checked first, so a reason from number() can only mean the range. The local
    // pair keeps a good x from being stored beside a bad y.
    static const char* vec(const json& v, double min, Vec2& out) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            return "is not a pair of numbers [x, y]";
        Vec2 p;
        if (number(v[0], min, p.x) || number(v[1], min, p.y)) return "is out of range";
        out = p;
        return nullptr;
    }

    // Channels are gathered in a local array, so a bad one found halfway leaves out untouched.
    static const char* color(const json& v, Color& out) {
        if (!v.is_array() || (v.size() != 3 && v.size() != 4))
            return "is not a colour [r, g, b, a]";
        float c[4] = {0, 0, 0, out.a};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return "is not a colour [r, g, b, a]";
            const double d = v[i].get<double>();
            if (d < 0 || d > 1) return "has a channel outside 0..1";
            c[i] = static_cast<float>(d);
        }
        // Three channels mean opaque: [1, 0.5, 0] is stored as {1, 0.5, 0, 1}, whatever alpha out
        // had before.
        if (v.size() == 3) c[3] = 1;
        out = {c[0], c[1], c[2], c[3]};
        return nullptr;
    }

    // Unlike the other numbers, one that is too large is lowered to the limit instead of refused.
    // It logs its own line for that and returns null.
    const char* maxParticles(const json& v) {
        if (!v.is_number()) return "is not a number";
        const double d = v.get<double>();
        if (d != std::floor(d)) return "is not a whole number";
        if (d < 0) return "is out of range";
        if (d > kMaxParticlesLimit) {
            // The cap keeps the log line short: printed with %.0f, 1e300 would run to 301 digits.
            log("particles: %s: 'maxParticles' %.0f is more than %d; using %d", file_.c_str(),
                std::min(d, 1e18), kMaxParticlesLimit, kMaxParticlesLimit);
            logged_ = true;
            config_.maxParticles = kMaxParticlesLimit;
            return nullptr;
        }
        // By now d is whole and between 0 and kMaxParticlesLimit, so the cast loses nothing.
        config_.maxParticles = static_cast<int>(d);
        return nullptr;
    }

    const char* blend(const json& v) {
        if (!v.is_string()) return "is not a string";
        // Borrows the string without a copy. The type test has to come first, since get_ref throws
        // on a value of another type.
        const auto& s = v.get_ref<const std::string&>();
        if (s == "normal")
            config_.blend = BlendMode::Normal;
        else if (s == "additive")
            config_.blend = BlendMode::Additive;
        else
            return "is neither \"normal\" nor \"additive\"";
        return nullptr;
    }

    ParticleConfig& config_;
    const std::string& file_;
    // Set for everything that gets a log line, not only for refused fields.
    bool logged_ = false;
};

}  // namespace

// Gives nullopt only when the text as a whole is unusable. logged may be null; otherwise it tells
// the caller whether this call wrote any log line.
std::optional<ParticleConfig> parseParticleConfig(std::string_view text, const std::string& file,
                                                  bool* logged) {
    // Set early so that both failing returns below, which log, report true without setting it
    // themselves.
    if (logged) *logged = true;  // until read through
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        log("particles: %s is not valid JSON; the system stays inactive", file.c_str());
        return std::nullopt;
    }
    if (!doc.is_object()) {
        log("particles: %s is not a JSON object; the system stays inactive", file.c_str());
        return std::nullopt;
    }
    ParticleConfig config;
    FieldReader reader(config, file);
    // Goes by the document's fields, not by the known ones, so a field that is absent keeps its
    // initial value and logs nothing.
    for (const auto& [key, value] : doc.items()) reader.read(key, value);
    if (logged) *logged = reader.logged();
    return config;
}

}  // namespace engine
