// ParticleSystem: a node that emits textured particles as described by a particle document
// (".plist" files holding this project's own JSON format, described in docs/particles.md).
//
//   auto* touch = layer->addChild(engine::ParticleSystem::fromFile("particles/playHeart.plist"),
//   6); touch->stopSystem();                    // no new particles; live ones finish
//   touch->placeAt(p); touch->resetSystem();  // play again from the start: traced as "particle"
//
// A system emits while it is running (in a running scene) and active; a finite one (duration >= 0)
// stops emitting by itself once its duration has passed. Particles live in the emitter's parent's
// space: moving the emitter leaves the particles already out where they are. Random choices come
// from engine::Random, so a run is the same under the same seed. A missing or malformed document
// gives an inactive system that draws nothing (one log line naming the file). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/kept_files.h"
#include "engine/core/time.h"
#include "engine/graph/node.h"
#include "engine/render/renderer.h"

namespace engine {

class Texture;

// The emitter's parameters (docs/particles.md); variances are +/- ranges. Every member has an
// initialiser, so designated initialisers may name only what differs.
struct ParticleConfig {
    std::string texture{};                        // image file name
    Seconds duration = -1;                        // of emission; -1 = endless
    float emissionRate = 10;                      // particles a second
    int maxParticles = 100;                       // alive at once
    float life = 1, lifeVariance = 0;             // seconds
    float angle = 90, angleVariance = 0;          // degrees, counter-clockwise from +x
    float speed = 100, speedVariance = 0;         // units a second
    Vec2 gravity{};                               // units a second squared
    Vec2 positionVariance{};                      // around the emitter
    float startSize = 32, startSizeVariance = 0;  // units
    float endSize = 32, endSizeVariance = 0;      // -1: the start size
    float startSpin = 0, startSpinVariance = 0;   // degrees, clockwise as node rotation
    float endSpin = 0, endSpinVariance = 0;
    Color startColor{}, startColorVariance{0, 0, 0, 0};  // 0..1 a channel; default opaque white
    Color endColor{}, endColorVariance{0, 0, 0, 0};
    BlendMode blend = BlendMode::Normal;
};

// The particle documents a run has read (kept_files.h): a few effects are made again and again
// (every shop's touch burst, the title's hearts each time it comes back). Only documents read
// without a log line are kept, so a bad one is logged each time it is used. The runner keeps one
// for the run (runMain); without one every document is read afresh. Main thread only.
using ParticleConfigCache = KeptFiles<ParticleConfig>;

class ParticleSystem : public Node {
public:
    // From a particle document resolved through Files; never null (see the manual on failure).
    static std::unique_ptr<ParticleSystem> fromFile(const std::string& file);
    // From parts already at hand (tests, benchmarks); `valid` false gives an inert system.
    ParticleSystem(std::string file, ParticleConfig config, std::shared_ptr<Texture> texture,
                   bool valid);
    ~ParticleSystem() override;  // the texture stays shared with the cache

    // No new particles; the live ones finish their lives.
    void stopSystem();
    // Clears the live particles and emits again from the start at the current position.
    // Traced as "particle" {file, x, y} with the position in world space.
    void resetSystem();
    bool isActive() const { return active_; }  // emitting (or will, once running)
    // Emission is over and the last particle has died (never true for an endless active system).
    bool isFinished() const { return !active_ && particles_.empty(); }
    // When on, the system removes itself from its parent once finished (one-shot bursts).
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    // False for a system whose document was missing or malformed: it never emits or draws.
    bool isValid() const { return valid_; }
    std::size_t particleCount() const { return particles_.size(); }  // live particles
    const std::string& file() const { return file_; }                // the name the game passed
    const ParticleConfig& config() const { return config_; }         // as read from the document
    // Positions of the live particles in the parent's space, oldest first (tests).
    std::vector<Vec2> particlePositions() const;

    // Advances by dt (scheduled while running; tests may call it directly).
    void advance(double dt);

    void onEnter() override;  // schedules advance()
    void onExit() override;   // unschedules it: a system off screen stands still
    // One drawQuads call with a quad per live particle, in the parent's space.
    void draw(Renderer& renderer, const Affine& world, float opacity) const override;
    const Texture* pictureToDraw(float opacity) const override;

private:
    struct Particle {
        Vec2 position;  // in the parent's space
        Vec2 velocity;
        float age = 0, life = 1;
        float startSize = 0, endSize = 0;
        float startSpin = 0, endSpin = 0;
        Color startColor, endColor;
    };
    void emitOne();  // one new particle at the emitter, from the document's ranges

    std::string file_;
    ParticleConfig config_;
    std::shared_ptr<Texture> texture_;
    bool valid_ = false;
    bool active_ = false;
    double elapsed_ = 0;
    double emitDebt_ = 0;
    std::vector<Particle> particles_;
    bool autoRemove_ = false;
    mutable std::vector<Quad> quads_;  // reused by draw() so a frame allocates nothing
};

}  // namespace engine
