#include "engine/content/particle_system.h"

#include "engine/core/time.h"

#include <algorithm>
#include <cmath>

#include "engine/content/kept_files.h"
#include "engine/content/particle_config.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/service.h"
#include "engine/core/text_escape.h"
#include "engine/core/trace.h"
#include "engine/graph/scheduler.h"
#include "engine/platform/files.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// base +/- variance. No draw from the generator when there is no range, so an effect without
// variances leaves the game's other random choices as they were.
float vary(float base, float variance) {
    return variance == 0 ? base : base + variance * Random::symmetric();
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

Color varyColor(const Color& base, const Color& variance) {
    return {clamp01(vary(base.r, variance.r)), clamp01(vary(base.g, variance.g)),
            clamp01(vary(base.b, variance.b)), clamp01(vary(base.a, variance.a))};
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The document's settings: kept from an earlier read while its file is unchanged, else read and
// parsed (logging what is wrong), and kept when that logged nothing.
std::optional<ParticleConfig> readConfig(const std::string& file) {
    const std::string path = engine::files().fullPath(file);
    ParticleConfigCache* cache = ServiceSlot<ParticleConfigCache>::find();
    if (cache && !path.empty()) {
        if (auto kept = cache->find(path)) return *kept;
    }
    const std::optional<FileVersion> version =
        cache ? FileVersion::of(path) : std::optional<FileVersion>();
    const auto text = Files::readFile(path);
    if (!text) {
        log("particles: %s not found; the system stays inactive", file.c_str());
        return std::nullopt;
    }
    bool logged = true;
    auto config = parseParticleConfig(*text, file, &logged);
    if (config && version && !logged) {
        cache->keep(path, *version, std::make_shared<const ParticleConfig>(*config));
    }
    return config;
}

}  // namespace

std::unique_ptr<ParticleSystem> ParticleSystem::fromFile(const std::string& file) {
    std::optional<ParticleConfig> config = readConfig(file);
    if (!config) return std::make_unique<ParticleSystem>(file, ParticleConfig{}, nullptr, false);
    std::shared_ptr<Texture> texture;
    if (config->texture.empty()) {
        log("particles: %s names no texture; its particles are not drawn", file.c_str());
    } else if (!Files::staysInside(config->texture)) {
        log("particles: %s: texture %s is outside the resource folders; its particles are not "
            "drawn",
            file.c_str(), shownName(config->texture).c_str());
    } else {
        texture = engine::textures().get(config->texture);  // logs a missing image
    }
    return std::make_unique<ParticleSystem>(file, std::move(*config), std::move(texture), true);
}

ParticleSystem::ParticleSystem(std::string file, ParticleConfig config,
                               std::shared_ptr<Texture> texture, bool valid)
    : file_(std::move(file)),
      config_(std::move(config)),
      texture_(std::move(texture)),
      valid_(valid),
      active_(valid) {}

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::onEnter() {
    Node::onEnter();
    engine::scheduler().scheduleUpdate(this, [this](double dt) { advance(dt); });
}

void ParticleSystem::onExit() {
    engine::scheduler().unscheduleAll(this);
    Node::onExit();
}

void ParticleSystem::stopSystem() {
    active_ = false;
    emitDebt_ = 0;
}

void ParticleSystem::resetSystem() {
    // Traced even for an inert system: the trace records what the game asked for.
    const Vec2 world = parent() ? parent()->toWorldSpace(position()) : position();
    engine::trace().emit("particle", {{"file", file_}, {"x", world.x}, {"y", world.y}});
    particles_.clear();
    elapsed_ = 0;
    emitDebt_ = 0;
    active_ = valid_;
}

std::vector<Vec2> ParticleSystem::particlePositions() const {
    std::vector<Vec2> out;
    out.reserve(particles_.size());
    for (const Particle& p : particles_) out.push_back(p.position);
    return out;
}

void ParticleSystem::advance(double dt) {
    if (!valid_ || !(dt > 0)) return;
    const float step = static_cast<float>(dt);
    for (Particle& p : particles_) {
        p.age += step;
        p.velocity = p.velocity + config_.gravity * step;
        p.position = p.position + p.velocity * step;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });

    if (active_) {
        const bool finite = config_.duration >= 0;
        // Only the part of this step before the end of the duration emits.
        const double emitting = finite ? std::clamp(config_.duration - elapsed_, 0.0, dt) : dt;
        elapsed_ += dt;
        emitDebt_ += config_.emissionRate * emitting;
        // The small slack keeps 30 steps of 1/30 s at 3 a second from coming out one short.
        const double whole = std::floor(emitDebt_ + 1e-9);
        emitDebt_ = std::max(0.0, emitDebt_ - whole);
        const auto cap = static_cast<std::size_t>(std::max(config_.maxParticles, 0));
        const std::size_t room = cap > particles_.size() ? cap - particles_.size() : 0;
        // Particles owed beyond the cap are dropped, not saved up: a full system that frees
        // room would otherwise burst.
        const auto count = static_cast<std::size_t>(std::min(whole, static_cast<double>(room)));
        for (std::size_t i = 0; i < count; ++i) emitOne();
        // The same slack: thirty steps of 1/30 s add up to a hair under 1 s.
        if (finite && reached(elapsed_, config_.duration)) active_ = false;
    }

    if (autoRemove_ && isFinished() && parent()) removeFromParent();
}

void ParticleSystem::emitOne() {
    const ParticleConfig& c = config_;
    Particle p;
    p.life = vary(c.life, c.lifeVariance);
    if (!(p.life > 0)) return;  // dead at birth
    p.position = position() + Vec2{vary(0, c.positionVariance.x), vary(0, c.positionVariance.y)};
    const float angle = vary(c.angle, c.angleVariance) * kPi / 180;
    const float speed = vary(c.speed, c.speedVariance);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.startSize = std::max(0.0f, vary(c.startSize, c.startSizeVariance));
    p.endSize = c.endSize < 0 ? p.startSize : std::max(0.0f, vary(c.endSize, c.endSizeVariance));
    p.startSpin = vary(c.startSpin, c.startSpinVariance);
    p.endSpin = vary(c.endSpin, c.endSpinVariance);
    p.startColor = varyColor(c.startColor, c.startColorVariance);
    p.endColor = varyColor(c.endColor, c.endColorVariance);
    particles_.push_back(p);
}

const Texture* ParticleSystem::pictureToDraw(float opacity) const {
    return valid_ && !particles_.empty() && opacity > 0 ? texture_.get() : nullptr;
}

void ParticleSystem::draw(Renderer& renderer, const Affine& world, float opacity) const {
    if (!valid_ || !texture_ || particles_.empty() || !(opacity > 0)) return;
    // `world` maps this node's space; the particles live in the parent's.
    const Affine local = nodeToParent();
    Affine parentWorld;
    if (local.a * local.d - local.b * local.c != 0)
        parentWorld = world * local.inverse();
    else if (parent())
        parentWorld = parent()->nodeToWorld();  // a node scaled to nothing has no inverse
    const Size tex = texture_->size();
    const float aspect = tex.width > 0 ? tex.height / tex.width : 1;

    quads_.clear();
    quads_.reserve(particles_.size());
    for (const Particle& p : particles_) {
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        const float halfW = lerp(p.startSize, p.endSize, t) / 2, halfH = halfW * aspect;
        // Spin is clockwise, as node rotation is.
        const float spin = -lerp(p.startSpin, p.endSpin, t) * kPi / 180;
        const float cs = std::cos(spin), sn = std::sin(spin);
        auto corner = [&](float x, float y) {
            return Vec2{p.position.x + cs * x - sn * y, p.position.y + sn * x + cs * y};
        };
        Quad q;
        q.corners[0] = corner(-halfW, -halfH);
        q.corners[1] = corner(halfW, -halfH);
        q.corners[2] = corner(halfW, halfH);
        q.corners[3] = corner(-halfW, halfH);
        q.color = {lerp(p.startColor.r, p.endColor.r, t), lerp(p.startColor.g, p.endColor.g, t),
                   lerp(p.startColor.b, p.endColor.b, t),
                   lerp(p.startColor.a, p.endColor.a, t) * opacity};
        quads_.push_back(q);
    }
    renderer.drawQuads(*texture_, quads_, parentWorld, config_.blend);
}

}  // namespace engine
