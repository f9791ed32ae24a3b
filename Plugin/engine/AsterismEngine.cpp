// Collision field and physics, impacts and their rhythm gating, and the notes they become.
#include "engine/AsterismEngine.h"

#include "engine/Music.h"
#include "engine/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float twoPi = 6.283185307179586f;
// Must stay the reciprocal of physicsRate: tickInFull spaces the steps by physicsRate, while
// physics moves everything by dt.
constexpr float dt = 1.0f / 240.0f;
constexpr float fieldScale = 0.92f;        // a regular polygon's corners lie at this radius
constexpr float particleRadius = 0.035f;
// The literal used in trigger for weaker impacts is the velocity curve's value at this threshold,
// (0.5 * 0.08)^0.55 = 0.17027, so the two change together.
constexpr float impactThreshold = 0.08f;
constexpr float impactCooldown = 0.06f;    // seconds
// At this speed a particle covers about 0.017 per step, under half its radius, so it meets a wall
// before it can pass far through it.
constexpr float maxSpeed = 4.0f;

// The walls of one physics step: half-planes (normals and one distance) for the regular
// shapes, corners for the vertex shapes (stars and the drawn shape).
struct Walls
{
    int count = 0;
    bool vertexShape = false;
    float distance = 0.0f;
    float x[AsterismEngine::maxWalls], y[AsterismEngine::maxWalls];
};

// Either offset of the pair is other than ±0: one test of both bit patterns, signs aside.
inline bool offsetSounds (const float (&offset)[2]) noexcept
{
    // Copying the bytes avoids reading floats through an integer pointer. The mask drops the sign
    // bit of each half, so the order of the halves does not matter, and a NaN counts as sounding.
    uint64_t bits;
    std::memcpy (&bits, offset, sizeof (bits));
    return (bits & 0x7fffffff7fffffffull) != 0;
}

// The set bits of a group's eight lane bits, without the library call the base build makes of
// a population count.
int lanesSet (uint32_t bits) noexcept
{
    // Counts pairs, then nibbles, then the sum of both nibbles. For 0xB7 the steps give 0x66, 0x33
    // and finally 6. Bits above the low eight must be clear.
    bits = bits - ((bits >> 1) & 0x55u);
    bits = (bits & 0x33u) + ((bits >> 2) & 0x33u);
    return (int) ((bits + (bits >> 4)) & 0x0fu);
}

bool isVertexShape (int shape) noexcept
{
    // These shapes can have inward corners, which half-planes cannot describe, so physics tests
    // them edge by edge.
    return shape == AsterismEngine::drawnShape || shape == 10 || shape == 11;
}
}

// Each row multiplies the note's fundamental. The first column is 1, so the first mode always sits
// at the note's own pitch.
const float AsterismEngine::instrumentRatios[numInstruments][numModes] = {
    { 1.0f, 2.756f, 5.404f, 8.933f, 12.1f, 15.4f },     // BELL
    { 1.0f, 2.003f, 3.997f, 6.03f, 8.15f, 10.27f },     // GLASS
    { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f },             // PLUCK
    { 1.0f, 1.002f, 2.0f, 2.003f, 3.0f, 4.0f },         // AIR
    { 1.0f, 4.0f, 9.2f, 16.1f, 22.0f, 30.0f },          // MARIMBA
    { 1.0f, 2.0f, 3.01f, 4.03f, 5.07f, 6.12f },         // CELESTA
    { 1.0f, 3.0f, 5.0f, 7.0f, 9.0f, 11.0f },            // REED
    { 1.0f, 2.01f, 2.997f, 4.05f, 5.1f, 7.3f },         // PIANO
    { 1.0f, 1.006f, 2.004f, 3.01f, 4.04f, 5.06f },      // BOWED SILK
    { 1.0f, 1.49f, 2.54f, 3.87f, 6.16f, 9.31f },        // CERAMIC
    { 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f },             // HARMONIUM
    { 1.0f, 2.76f, 5.13f, 7.22f, 10.6f, 14.9f },        // GONG
    { 1.0f, 1.998f, 3.01f, 4.01f, 5.03f, 8.05f },       // VOX
    { 1.0f, 2.01f, 4.02f, 6.19f, 9.08f, 12.44f },       // KALIMBA
    { 1.0f, 2.002f, 3.009f, 4.021f, 5.041f, 6.07f },    // RESONANT STRING
    { 1.0f, 2.71f, 4.04f, 5.41f, 7.02f, 9.18f },        // MODAL WOOD
    { 1.0f, 1.003f, 2.002f, 3.001f, 4.004f, 6.008f },   // BOWED METAL
};

// Peak level of each partial, row for row with instrumentRatios. trigger scales it further by
// brightness and velocity.
const float AsterismEngine::instrumentLevels[numInstruments][numModes] = {
    { 1.0f, 0.43f, 0.21f, 0.11f, 0.06f, 0.03f },
    { 1.0f, 0.46f, 0.31f, 0.14f, 0.07f, 0.04f },
    { 1.0f, 0.43f, 0.23f, 0.13f, 0.08f, 0.04f },
    { 0.5f, 0.5f, 0.2f, 0.2f, 0.08f, 0.04f },
    { 1.0f, 0.2f, 0.06f, 0.03f, 0.01f, 0.005f },
    { 1.0f, 0.3f, 0.16f, 0.08f, 0.04f, 0.02f },
    { 1.0f, 0.38f, 0.21f, 0.11f, 0.05f, 0.03f },
    { 1.0f, 0.55f, 0.22f, 0.15f, 0.08f, 0.03f },
    { 0.64f, 0.4f, 0.27f, 0.13f, 0.06f, 0.025f },
    { 1.0f, 0.37f, 0.26f, 0.1f, 0.07f, 0.025f },
    { 0.85f, 0.64f, 0.29f, 0.25f, 0.15f, 0.07f },
    { 1.0f, 0.55f, 0.29f, 0.17f, 0.085f, 0.035f },
    { 0.65f, 0.32f, 0.44f, 0.38f, 0.23f, 0.06f },
    { 1.0f, 0.22f, 0.2f, 0.19f, 0.12f, 0.05f },
    { 1.0f, 0.32f, 0.19f, 0.1f, 0.05f, 0.025f },
    { 1.0f, 0.19f, 0.09f, 0.045f, 0.02f, 0.008f },
    { 0.58f, 0.38f, 0.24f, 0.15f, 0.08f, 0.025f },
};

// Scale steps above the chord root of each particle on an "AUTO" wall.
const int AsterismEngine::particleSteps[maxBalls] = { 0, 2, 4, 6, 7, 9, 11, 13 };

// "TRIANGLE" .. "SIX-POINT STAR"; the drawn shape's count depends on its outline.
const int AsterismEngine::wallCounts[numShapes] = { 3, 4, 5, 6, 8, 8, 7, 9, 10, 12, 10, 12 };

bool AsterismEngine::blockShortcuts = true;

// The lane arrays have no initialisers of their own, so every lane gets its silent values here
// before anything can read it.
AsterismEngine::AsterismEngine() noexcept
{
    for (int v = 0; v < numVoices; ++v)
        silenceVoice (v);
}

// Everything rendered or counted at the old rate is dropped before reset runs, so the voice cut in
// reset finds no voice to carry into the declick offset. The gain restarts at 0 and glides up with
// a time constant of 30 ms, about 0.00069 of the remaining distance per sample at 48000 Hz.
void AsterismEngine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    for (int v = 0; v < numVoices; ++v)
        silenceVoice (v);
    declick[0] = declick[1] = 0.0f;
    aheadCount = aheadRead = aheadVoiced = blockRemaining = quietEnd = 0;
    runCrosses = false;
    reset (seed);
    gainSmoothing = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.03)));
    gain = 0.0f;
}

void AsterismEngine::reset (uint32_t newSeed) noexcept
{
    // The cut below reads each voice's last output, so the voices must first stand at the sample
    // the ticks have reached.
    catchUp();
    cutVoicesIntoDeclick();
    quietEnd = 0;   // the cut moved the declick offset

    seed = newSeed;
    // A xorshift generator would stay at zero forever if started there. `seed` keeps the value as
    // given, so prepare can repeat the same start.
    random = newSeed == 0 ? 1u : newSeed;
    angle = 0.0f;
    // At zero, the first active tick runs a physics step at once.
    physicsCountdown = 0.0;
    bounceCount = 0;
    notesStarted = 0;
    stepFired = false;
    std::fill (std::begin (wallTimers), std::end (wallTimers), 0.0f);
    std::fill (std::begin (pending), std::end (pending), 0.0f);
    std::fill (std::begin (cooldown), std::end (cooldown), 0.0f);
    std::fill (std::begin (energy), std::end (energy), 0.0f);
    lastNote = -1;
    stepIndex = -1;

    // The draws follow a fixed order, four per particle, for all eight particles whatever the ball
    // setting. Reordering them would change the field every seed gives.
    for (auto& b : balls)
    {
        const float theta = twoPi * Xorshift::uniform (random);
        const float rho = 0.12f + 0.35f * Xorshift::uniform (random);
        b.x = rho * std::cos (theta);
        b.y = rho * std::sin (theta);
        b.vx = 0.6f * (2.0f * Xorshift::uniform (random) - 1.0f);
        b.vy = 0.6f * (2.0f * Xorshift::uniform (random) - 1.0f);
    }
}

// The order matters: last sample's events are cleared, then physics and deferred notes may start
// voices, and the voices are rendered after that, so a note belongs to the sample that struck it.
// Declick offset, voices and gain are combined at the end.
void AsterismEngine::tickInFull (float& left, float& right, const Settings& s) noexcept
{
    quietEnd = 0;
    impactCount = 0;
    noteEventCount = 0;
    impactLevel = 0.0f;
    pulse = 0.0f;

    followStep (s.stepIndex);

    if (s.active)
    {
        // At 44100 Hz a step is due every 183.75 samples. Starting from a countdown of exactly
        // 183.75, the gaps are 184, 184, 184 and 183 samples, because each overshoot below zero
        // shortens or lengthens the next wait.
        physicsCountdown -= 1.0;
        if (physicsCountdown <= 0.0)
        {
            physics (s);
            // The remainder carries, so steps come at exactly 240 per second on average.
            physicsCountdown += sampleRate / physicsRate;
        }
        // This follows physics, so an impact made on the boundary sample itself is released right
        // away. The pending strength is cleared even if trigger refuses the note.
        if (s.rhythmic && ! s.euclid && s.stepTick)
        {
            for (int j = 0; j < maxBalls; ++j)
            {
                if (pending[j] > 0.0f)
                {
                    trigger (j, s, pending[j], pendingWall[j]);
                    pending[j] = 0.0f;
                }
            }
        }
    }
    else
    {
        // Switching off forgets deferred impacts, so none of them sounds when the field is
        // switched on again. Voices already sounding still ring on below.
        std::fill (std::begin (pending), std::end (pending), 0.0f);
    }

    // The offset is taken before it decays, so the first sample after a cut still holds the full
    // level of the voices that were cut. It then halves about every 115 samples.
    float l = declick[0], r = declick[1];
    if (offsetSounds (declick))
    {
        declick[0] *= 0.994f;
        declick[1] *= 0.994f;
        // Below any audible level the offset stops, before it could turn denormal.
        if (std::abs (declick[0]) < 1.0e-12f && std::abs (declick[1]) < 1.0e-12f)
            declick[0] = declick[1] = 0.0f;
    }

    // New voice samples are made once those rendered ahead are used up. A run of one goes straight
    // into this output and leaves the buffer alone.
    if (aheadRead == aheadCount && activeGroups != 0)
    {
        const int run = runLength (s);
        if (run > 1)
        {
            renderRun (run);
        }
        else
        {
            float voicesLeft = 0.0f, voicesRight = 0.0f;
            renderVoices (voicesLeft, voicesRight);
            l += voicesLeft;
            r += voicesRight;
        }
    }
    // This is a test of its own and not an else branch, because a run rendered just above hands
    // its first sample to this same tick.
    if (aheadRead < aheadCount)
    {
        if (aheadRead < aheadVoiced)
        {
            l += aheadLeft[aheadRead];
            r += aheadRight[aheadRead];
        }
        ++aheadRead;
    }
    if (blockRemaining > 0)
        --blockRemaining;

    // The gain moves before it is applied. armQuietRun and restBlock repeat the multiplication in
    // the same order, which keeps their results identical to the bit.
    gain += (s.gain - gain) * gainSmoothing;
    left = l * gain * 0.14f;
    right = r * gain * 0.14f;
    if (blockShortcuts && aheadRead < aheadCount)
        armQuietRun (s);
}

// The gain counts as landed when one more smoothing step leaves the float unchanged, and not when
// it equals s.gain: near 0.55 at 48000 Hz the steps round away while it is still some 0.00004 off.
// Waiting for equality could therefore last forever.
void AsterismEngine::armQuietRun (const Settings& s) noexcept
{
    // The ticks after this one clear no event, release no pending note (none waits) and move
    // no declick offset; with the gain landed each one's output is the sample's own as below.
    if (impactCount != 0 || noteEventCount != 0 || impactLevel != 0.0f || pulse != 0.0f || offsetSounds (declick)
        || gain + (s.gain - gain) * gainSmoothing != gain)
        return;
    // A quiet tick does not look at stepTick, so a waiting impact would miss its step boundary.
    for (const float strength : pending)
        if (strength > 0.0f)
            return;
    const float l = declick[0], r = declick[1];
    // If the sounding part is already used up, this makes the first loop empty and starts the
    // second at aheadRead instead of at a sample already taken.
    const int voiced = std::max (aheadRead, aheadVoiced);
    for (int j = aheadRead; j < voiced; ++j)
    {
        quietLeft[j] = (l + aheadLeft[j]) * gain * 0.14f;
        quietRight[j] = (r + aheadRight[j]) * gain * 0.14f;
    }
    for (int j = voiced; j < aheadCount; ++j)
    {
        // Both offsets are plus or minus zero here. They are still multiplied through so that even
        // the sign of the zero matches a full tick.
        quietLeft[j] = l * gain * 0.14f;
        quietRight[j] = r * gain * 0.14f;
    }
    quietEnd = aheadCount;
    // Stores the target and not the smoothed gain, since the later checks ask whether the setting
    // has changed.
    quietGain = s.gain;
}

int AsterismEngine::takeQuietRun (const Settings& s, int most, float* left, float* right) noexcept
{
    // The checks each tick would make, in its order: the run, the gain, then the physics clock,
    // which every tick of an active field moves on by one.
    if (! (aheadRead < quietEnd && s.gain == quietGain))
        return 0;
    int count = std::min (most, quietEnd - aheadRead);
    if (s.active)
    {
        // Each tick takes one off the clock while it stays above 1. Whole ones come off a clock
        // this small exactly, so the ticks that fit are the clock less one, rounded up, and
        // the clock they leave is one subtraction away.
        const double countdown = physicsCountdown;
        // A clock of 5.25 allows five ticks and is left at 0.25, while a clock of exactly 5 allows
        // four and is left at 1. In both cases the next tick is a full one and runs the physics
        // step.
        int quiet = 0;
        if (countdown > 1.0)
        {
            const double room = countdown - 1.0;
            const auto whole = (int64_t) room;
            quiet = (int) std::min ((int64_t) count, room > (double) whole ? whole + 1 : whole);
        }
        count = quiet;
        physicsCountdown = countdown - (double) quiet;
    }
    if (count <= 0)
        return 0;
    std::copy (quietLeft + aheadRead, quietLeft + aheadRead + count, left);
    std::copy (quietRight + aheadRead, quietRight + aheadRead + count, right);
    aheadRead += count;
    // A run may go on past the caller's block, so the count of ticks left stops at zero.
    blockRemaining = std::max (blockRemaining - count, 0);
    return count;
}

// Does not check that restsWhileOff holds, so the caller must have done so. It neither moves the
// gain nor decays the offset, which matches the skipped ticks just in that state.
void AsterismEngine::restBlock (float& left, float& right) noexcept
{
    impactCount = 0;
    noteEventCount = 0;
    impactLevel = 0.0f;
    pulse = 0.0f;
    std::fill (std::begin (pending), std::end (pending), 0.0f);
    left = declick[0] * gain * 0.14f;
    right = declick[1] * gain * 0.14f;
}

const AsterismEngine::Outline* AsterismEngine::drawnOutline (const Outline& given) noexcept
{
    // The comparison is against the outline as it was given, because validate may reverse the
    // corners of its own copy, which would then look changed at every step. Comparing bytes also
    // lets an outline holding NaN match itself, so it is not validated again each time.
    if (std::memcmp (&given, &outlineSeen, sizeof (Outline)) != 0)
    {
        outlineSeen = given;
        outlineWalls = given;
        outlineUsable = outlineWalls.validate();
    }
    return outlineUsable ? &outlineWalls : nullptr;
}

// One step turns the walls, runs down the timers, then moves each particle, resolves its
// collisions and passes on its strongest impact. Particles do not collide with each other, but
// they share the wall timers and the random sequence, so their order matters.
void AsterismEngine::physics (const Settings& s) noexcept
{
    // Rotation times 0.012 is radians per second: a setting of 28 gives 0.336, or one turn in
    // about 19 seconds.
    angle = std::fmod (angle + s.rotation * 0.012f * dt, twoPi);
    const float omega = s.rotation * 0.012f;
    const float cosAngle = std::cos (angle), sinAngle = std::sin (angle);

    // Walls of this step.
    Walls walls;
    const int shape = std::clamp (s.shape, 0, numShapes - 1);
    walls.vertexShape = isVertexShape (shape);
    // When no usable outline comes back, the drawn shape falls through to the corners built from
    // vertexRadius and vertexAngle.
    const Outline* outline = shape == drawnShape && s.outline.count >= 3 ? drawnOutline (s.outline) : nullptr;
    if (outline != nullptr)
    {
        walls.count = outline->count;
        for (int i = 0; i < walls.count; ++i)
        {
            const float x = outline->points[(size_t) i][0], y = outline->points[(size_t) i][1];
            walls.x[i] = (x * cosAngle - y * sinAngle) * fieldScale;
            walls.y[i] = (x * sinAngle + y * cosAngle) * fieldScale;
        }
    }
    else if (walls.vertexShape)
    {
        const int n = wallCounts[shape];
        walls.count = n;
        // Every odd corner is pulled in to this radius, so the 10 and 12 corners make five and six
        // points. The drawn shape overrides it below.
        const float inner = shape == 10 ? 0.58f : 0.70f;
        for (int i = 0; i < n; ++i)
        {
            float a = angle + twoPi * (float) i / (float) n;
            float r = (i % 2 == 0) ? 1.0f : inner;
            if (shape == drawnShape)
            {
                // The drawn shape has 8 entries in wallCounts, equal to the sizes of vertexAngle
                // and vertexRadius, so raising that count needs larger arrays.
                a += s.vertexAngle[i];
                r = std::clamp (s.vertexRadius[i], 0.35f, 1.15f);
            }
            walls.x[i] = fieldScale * r * std::cos (a);
            walls.y[i] = fieldScale * r * std::sin (a);
        }
    }
    else
    {
        const int n = wallCounts[shape];
        walls.count = n;
        // The particle radius is taken off here so that collisions can treat the particle as a
        // point. For a hexagon the walls lie at 0.92 * cos 30° = 0.797, less 0.035, which leaves
        // 0.762.
        walls.distance = fieldScale * std::cos (twoPi * 0.5f / (float) n) - particleRadius;
        for (int k = 0; k < n; ++k)
        {
            // The half step aims each normal at the middle of a side, as the corners lie at whole
            // multiples of the step.
            const float phi = angle + ((float) k + 0.5f) * twoPi / (float) n;
            walls.x[k] = std::cos (phi);
            walls.y[k] = std::sin (phi);
        }
    }

    for (auto& timer : wallTimers)
        timer = std::max (0.0f, timer - dt);

    const float restitution = s.bounce < 0.0f ? 0.0f : std::min (s.bounce * 0.01f, 0.995f);
    const int movingBalls = std::clamp (s.balls, 1, maxBalls);
    // Runs over every particle so that cooldown and display energy fade out even for those beyond
    // the ball setting, which otherwise stay where they are.
    for (int j = 0; j < maxBalls; ++j)
    {
        cooldown[j] = std::max (0.0f, cooldown[j] - dt);
        energy[j] *= 0.96f;
        if (energy[j] < 1.0e-6f)
            energy[j] = 0.0f; // display only; stop before it turns denormal
        if (j >= movingBalls)
            continue;

        auto& b = balls[j];
        // The draws come from the same sequence as the probability test in trigger, so turning
        // swarm on also changes which notes pass.
        if (s.swarm > 0.0f)
        {
            const float g1 = Xorshift::uniform (random);
            const float g2 = Xorshift::uniform (random);
            b.vx += s.swarm * (2.0f * g1 - 1.0f) * 0.24f;
            b.vy += s.swarm * (2.0f * g2 - 1.0f) * 0.24f;
        }

        // Drag scales the velocity, orbit pushes at right angles to the line from the centre, and
        // pull draws towards the centre. Gravity is added after the drag, and the position then
        // moves with the new velocity, which keeps orbits steadier than using the old one.
        const float k = 1.0f - 5.0f * s.swarmDrag * dt;
        const float x0 = b.x, y0 = b.y;
        b.vx = (b.vx + 6.0f * dt * (-s.swarmOrbit * y0 - s.swarmPull * x0)) * k;
        b.vy = (b.vy + 6.0f * dt * (s.swarmOrbit * x0 - s.swarmPull * y0)) * k + 0.055f * s.gravity * dt;
        b.x += b.vx * dt;
        b.y += b.vy * dt;

        float h = 0.0f;
        int w = 0;
        // The particle's speed away from a wall moving with the rotation.
        const auto normalSpeed = [&b, omega] (float nx, float ny)
        {
            // A wall point at (x, y) moves at (-omega * y, omega * x), and subtracting that gives
            // these signs. A positive result means the particle is heading along the outward
            // normal, into the wall.
            return (b.vx + omega * b.y) * nx + (b.vy - omega * b.x) * ny;
        };

        if (! walls.vertexShape)
        {
            // Pushing a particle off one wall can push it into the neighbouring one near a corner,
            // so a second pass settles it. The hardest hit of both passes is kept as the impact.
            for (int pass = 0; pass < 2; ++pass)
            {
                for (int wall = 0; wall < walls.count; ++wall)
                {
                    const float nx = walls.x[wall], ny = walls.y[wall];
                    const float depth = b.x * nx + b.y * ny - walls.distance;
                    if (depth > 0.0f)
                    {
                        b.x -= depth * nx;
                        b.y -= depth * ny;
                        const float u = normalSpeed (nx, ny);
                        // The position is corrected in any case, but a particle already heading
                        // inwards must not be reflected again. With restitution 0.86 and u = 0.5,
                        // 0.93 is taken off and it leaves at 0.43.
                        if (u > 0.0f)
                        {
                            b.vx -= (1.0f + restitution) * u * nx;
                            b.vy -= (1.0f + restitution) * u * ny;
                            if (u > h)
                            {
                                h = u;
                                w = wall;
                            }
                        }
                    }
                }
            }
        }
        else
        {
            bool inside = false;
            // Squared distances, so an edge counts when it is less than 10 units away. If none is,
            // the nearest point stays at the centre and the particle is brought back there.
            float nearest = 100.0f, nearestX = 0.0f, nearestY = 0.0f;
            int nearestEdge = 0;
            const int n = walls.count;
            for (int edge = 0; edge < n; ++edge)
            {
                const int next = edge + 1 == n ? 0 : edge + 1;
                const float ax = walls.x[edge], ay = walls.y[edge];
                const float bx = walls.x[next], by = walls.y[next];
                // Even-odd test: each edge crossed to the particle's right flips the result. A
                // horizontal edge fails the first condition, which keeps the division from meeting
                // a zero.
                if ((ay > b.y) != (by > b.y) && b.x < (bx - ax) * (b.y - ay) / (by - ay) + ax)
                    inside = ! inside;

                const float dx = bx - ax, dy = by - ay;
                const float lengthSquared = dx * dx + dy * dy;
                // Clamping keeps the nearest point on the edge itself, and an edge of no length
                // stands for its first corner.
                const float t = lengthSquared > 0.0f ? std::clamp (((b.x - ax) * dx + (b.y - ay) * dy) / lengthSquared, 0.0f, 1.0f) : 0.0f;
                const float qx = ax + t * dx, qy = ay + t * dy;
                const float d2 = (b.x - qx) * (b.x - qx) + (b.y - qy) * (b.y - qy);
                if (d2 < nearest)
                {
                    nearest = d2;
                    nearestX = qx;
                    nearestY = qy;
                    nearestEdge = edge;
                }
            }

            if (! inside || nearest < particleRadius * particleRadius)
            {
                const int next = nearestEdge + 1 == n ? 0 : nearestEdge + 1;
                const float dx = walls.x[next] - walls.x[nearestEdge], dy = walls.y[next] - walls.y[nearestEdge];
                const float length = std::sqrt (dx * dx + dy * dy);
                // The normal points to the right of the edge, which is outwards because the
                // corners run counter-clockwise: from (1, 0) to (0, 1) it is (0.707, 0.707). An
                // edge of no length gives a zero normal and so no bounce.
                const float nx = length > 0.0f ? dy / length : 0.0f;
                const float ny = length > 0.0f ? -dx / length : 0.0f;
                b.x = nearestX - particleRadius * nx;
                b.y = nearestY - particleRadius * ny;
                const float u = normalSpeed (nx, ny);
                if (u > 0.0f)
                {
                    b.vx -= (1.0f + restitution) * u * nx;
                    b.vy -= (1.0f + restitution) * u * ny;
                    h = u;
                    w = nearestEdge;
                }
            }
        }

        // Limits the speed after the bounce, while the impact strength h keeps its unlimited
        // value.
        const float speedSquared = b.vx * b.vx + b.vy * b.vy;
        if (speedSquared > maxSpeed * maxSpeed)
        {
            const float scale = maxSpeed / std::sqrt (speedSquared);
            b.vx *= scale;
            b.vy *= scale;
        }
        // Settings far outside the parameter ranges must not poison the field.
        if (! (std::isfinite (b.x) && std::isfinite (b.y) && std::isfinite (b.vx) && std::isfinite (b.vy)))
        {
            // The particle starts again at rest in the centre, and its impact is dropped because
            // it may have come from the same broken numbers.
            b = Ball {};
            h = 0.0f;
        }

        // The cooldown keeps a particle that slides or trembles along a wall from counting as a
        // new impact at every step. What passes is counted and listed for display even if no note
        // follows.
        if (h > impactThreshold && cooldown[j] <= 0.0f)
        {
            ++bounceCount;
            cooldown[j] = impactCooldown;
            impactLevel = std::max (impactLevel, std::min (h, 1.0f));
            if (impactCount < maxImpacts)
                impacts[impactCount++] = { w, h };

            if (wallTimers[w] > 0.0f)
                continue; // the wall is still resting
            // The rest begins before it is known whether a note will sound, so a muted, improbable
            // or off-beat impact also silences the wall for this time. It also holds back later
            // particles of the same step.
            wallTimers[w] = s.wallRepeat[w];

            if (s.euclid)
            {
                if (s.euclidHit && ! stepFired)
                {
                    // The step is used up just when the counter moved. An impact refused by role,
                    // probability or range leaves it open for the next one.
                    const auto before = notesStarted;
                    trigger (j, s, h, w);
                    stepFired = notesStarted != before;
                }
            }
            else if (s.rhythmic)
            {
                // The particle's strongest impact waits for the next step boundary.
                if (h > pending[j])
                {
                    pending[j] = h;
                    pendingWall[j] = w;
                }
            }
            else
            {
                trigger (j, s, h, w);
            }
        }
    }
}

void AsterismEngine::trigger (int particle, const Settings& s, float strength, int wall) noexcept
{
    const int j = std::clamp (particle, 0, maxBalls - 1);
    const int role = s.wallRole[std::clamp (wall, 0, maxWalls - 1)];
    // Leaving before the draw means a muted wall takes no number from the random sequence.
    if (role == 6)
        return; // "MUTE" draws nothing

    if (Xorshift::uniform (random) > s.probability)
        return;

    // Particles 4 to 7 repeat the tones of 0 to 3 an octave higher. Particle 5, for example, has
    // step 9, which becomes 2 plus 12 semitones: chord tone 1, as for particle 1.
    int step = particleSteps[j];
    int octaveUp = 0;
    if (j >= 4)
    {
        step -= 7;
        octaveUp = 12;
    }
    const int scale = s.scale;
    const int tone = (step % 2 == 0) ? Music::chordTone (s.chordDegree, step / 2, scale)
                                     : Music::scaleNote (s.chordDegree + step, scale);

    // Root 0 in octave 0 is MIDI note 48.
    const int base = s.root + 12 * s.octave + 48;
    int note = 0;
    if (role == 0)
        note = std::clamp (base + tone + octaveUp, 12, 108);
    else if (role >= 1 && role <= 4)
        note = base + Music::chordTone (s.chordDegree, role - 1, scale);
    else if (role >= 7 && role <= 10)
    {
        static constexpr int keyDegrees[4] = { 1, 3, 5, 6 };
        // These roles name fixed degrees of the scale, so they do not follow the chord.
        note = base + Music::scaleNote (keyDegrees[role - 7], scale);
    }
    else if (role == 5)
    {
        // A bass pulse starts no voice and lists no note, yet it counts as a note started and so
        // uses up a Euclidean step. The floor of 0.15 keeps a weak hit apart from 0, which means
        // none.
        ++notesStarted;
        energy[j] = 1.0f;
        pulse = std::max (pulse, std::clamp (strength, 0.15f, 1.0f));
        return;
    }
    else
    {
        return; // no such role
    }

    // The lowest tones of an inverted chord move up an octave.
    const int index = role == 0 ? j : role - 1;
    if (index < s.inversion)
        note += 12;
    note = std::clamp (note, 12, 108);

    if (s.rangeOn)
    {
        int shift = 0;
        if (! Music::rangeShift ((double) note, s.rangeLow, s.rangeHigh, shift))
            return;
        note += shift;
    }

    ++notesStarted;
    energy[j] = 1.0f;

    catchUp();  // the voices as the ticks so far left them, for the new one to join
    const int v = startVoice();
    auto& group = voices[v / groupSize];
    const int lane = v % groupSize;
    const uint32_t bit = 1u << lane;

    // Envelope times in samples at the double-precision rate.
    const double attackSamples = std::max (1.0, s.orbAttack * sampleRate * 0.001);
    group.fade.v[lane] = 0.0f;
    group.fadeStep.v[lane] = (float) (1.0 / attackSamples);
    group.age.v[lane] = 0;
    if (s.orbAdsr)
    {
        group.adsr |= bit;
        group.attack.v[lane] = (int32_t) std::ceil (attackSamples);
        group.decay.v[lane] = std::max (1, (int) (s.orbDecay * sampleRate * 0.001));
        // A position and not a length: 180 ms of decay and 240 ms of hold at 48000 Hz end at
        // sample 20160. The release below is in seconds, hence no factor of 0.001.
        group.holdEnd.v[lane] = group.decay.v[lane] + (int) (s.orbHold * sampleRate * 0.001);
        group.release.v[lane] = std::max (1, (int) (s.orbRelease * sampleRate));
        group.sustain.v[lane] = s.orbSustain;
    }
    else
    {
        group.ramping |= bit;
    }
    lastNote = note;

    const double f0 = 440.0 * std::exp2 ((note - 69) / 12.0);
    float u = 1.0f;
    if (strength < impactThreshold)
        u = 0.17026797f;
    else if (strength <= 2.0f)
        u = std::pow (0.5f * strength, 0.55f);
    // Sensitivity blends between full velocity and the strength curve. A strength of 0.5 gives u =
    // 0.47, and at sensitivity 0.7 a velocity of about 0.63.
    const float velocity = u * s.sensitivity + (1.0f - s.sensitivity);

    const int row = std::clamp (s.instrument, 0, numInstruments - 1);
    const float b = 0.8f * s.brightness + 0.2f;
    const float spread = row == 2 ? 0.8f : 0.35f;
    // Partial k is scaled by b to the power k / 2, so darker settings take more from the higher
    // partials: brightness 0.6 gives b = 0.68 and a factor of 0.38 on the last.
    const float tilts[numModes] = { 1.0f, std::sqrt (b), b, b * std::sqrt (b), b * b, b * b * std::sqrt (b) };
    const double nyquistLimit = 0.45 * sampleRate;
    for (int k = 0; k < numModes; ++k)
    {
        auto& mode = group.modes[k];
        const double frequency = (double) instrumentRatios[row][k] * f0;
        const double turn = 2.0 * 3.141592653589793 * frequency / sampleRate;
        mode.sine.v[lane] = (float) std::sin (turn);
        mode.cosine.v[lane] = (float) std::cos (turn);
        mode.re.v[lane] = 0.0f;
        mode.im.v[lane] = 1.0f;
        // Partials too near half the sample rate are muted so that they do not fold back. At 48000
        // Hz the limit is 21600 Hz, so on note 81 the marimba's partial at 30 * 880 Hz is silent.
        mode.amplitude.v[lane] = frequency < nyquistLimit ? instrumentLevels[row][k] * tilts[k] * velocity : 0.0f;
        // Higher partials die sooner: with spread 0.8 the last one gets a fifth of the release
        // time. The decay factor then brings a partial to a thousandth in that time, and the floor
        // of 0.04 keeps the division below defined.
        const float seconds = std::max (s.orbRelease, 0.04f) / (1.0f + (float) k * spread);
        mode.decay.v[lane] = (float) std::exp (-6.9077554 / ((double) seconds * sampleRate));
        mode.ringing.v[lane] = 1.0f; // the amplitudes hold while the attack ramps
    }

    if (noteEventCount < maxNoteEvents)
        noteEvents[noteEventCount++] = { note, std::clamp (velocity, 0.01f, 1.0f), wall };

    // Equal-power panning from the particle's position now, which for a deferred note is where it
    // is at the step boundary. The centre gives 0.707 on both sides, and the clamp keeps the
    // square roots real.
    const float pan = std::clamp (balls[j].x, -1.0f, 1.0f);
    group.gainLeft.v[lane] = std::sqrt ((1.0f - pan) * 0.5f);
    group.gainRight.v[lane] = std::sqrt ((1.0f + pan) * 0.5f);
    // The lane bit, the group bit and the count must change together; silenceVoice takes all three
    // back.
    group.active |= bit;
    activeGroups |= 1u << (v / groupSize);
    ++soundingVoices;
}

// Returns a lane that is not yet marked active; trigger fills it and marks it. Taking the lowest
// free lane keeps the voices packed in few groups.
int AsterismEngine::startVoice() noexcept
{
    for (int g = 0; g < numGroups; ++g)
        if (voices[g].active != 0xffu)
            for (int lane = 0; lane < groupSize; ++lane)
                if ((voices[g].active & (1u << lane)) == 0)
                    return g * groupSize + lane;

    // All 64 sound: the quietest gives way, its last output carried into the declick offset.
    int quietest = 0;
    float smallest = 0.0f;
    for (int v = 0; v < numVoices; ++v)
    {
        // The sum leaves out the attack fade, so a voice that has just started is judged by its
        // full level. Ties go to the lower index.
        float sum = 0.0f;
        for (int k = 0; k < numModes; ++k)
            sum += voices[v / groupSize].modes[k].amplitude.v[v % groupSize];
        if (v == 0 || sum < smallest)
        {
            smallest = sum;
            quietest = v;
        }
    }
    auto& group = voices[quietest / groupSize];
    const int lane = quietest % groupSize;
    // The output has to be read before silenceVoice clears it. That call also lowers the voice
    // count, which trigger raises again.
    declick[0] += group.output.v[lane] * group.gainLeft.v[lane];
    declick[1] += group.output.v[lane] * group.gainRight.v[lane];
    silenceVoice (quietest);
    return quietest;
}

void AsterismEngine::silenceVoice (int index) noexcept
{
    auto& group = voices[index / groupSize];
    const int lane = index % groupSize;
    const uint32_t bit = 1u << lane;
    // A lane that is already silent must not lower the count a second time.
    soundingVoices -= (group.active & bit) != 0 ? 1 : 0;
    group.active &= ~bit;
    group.adsr &= ~bit;
    group.ramping &= ~bit;
    group.attack.v[lane] = group.decay.v[lane] = group.holdEnd.v[lane] = group.release.v[lane] = 1;
    group.sustain.v[lane] = 0.0f;
    group.age.v[lane] = 0;
    group.fade.v[lane] = 0.0f;
    group.fadeStep.v[lane] = 1.0f;
    group.gainLeft.v[lane] = group.gainRight.v[lane] = 1.0f;
    group.output.v[lane] = 0.0f;
    // No rotation, no decay and zero amplitude: a silent lane can be computed along with its seven
    // neighbours without adding anything or drifting.
    for (auto& mode : group.modes)
    {
        mode.re.v[lane] = 0.0f;
        mode.im.v[lane] = 1.0f;
        mode.sine.v[lane] = 0.0f;
        mode.cosine.v[lane] = 1.0f;
        mode.amplitude.v[lane] = 0.0f;
        mode.decay.v[lane] = 1.0f;
        mode.ringing.v[lane] = 1.0f;
    }
    if (group.active == 0)
        activeGroups &= ~(1u << (index / groupSize));
}

void AsterismEngine::cutVoicesIntoDeclick() noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        if ((voices[v / groupSize].active & (1u << (v % groupSize))) == 0)
            continue;
        const auto& group = voices[v / groupSize];
        const int lane = v % groupSize;
        declick[0] += group.output.v[lane] * group.gainLeft.v[lane];
        declick[1] += group.output.v[lane] * group.gainRight.v[lane];
        silenceVoice (v);
    }
}

bool AsterismEngine::euclideanHit (int64_t step, int steps, int hits, int rotation) noexcept
{
    const auto n = (int64_t) std::max (steps, 1);
    // Adding n and taking the remainder again brings negative steps into 0..n-1. With 3 hits in 8
    // steps the products modulo 8 run 0, 3, 6, 1, 4, 7, 2, 5, so steps 0, 3 and 6 hit, and a
    // rotation of 1 moves them to 1, 4 and 7.
    const int64_t k = (((step - rotation) % n) + n) % n;
    return (k * hits) % n < hits;
}

int AsterismEngine::activeVoices() const noexcept
{
    // No voice ends inside a run that goes on past a block's end, so the count holds through it.
    if (blockShortcuts)
        return soundingVoices;
    // A group with an active voice always has its bit in activeGroups.
    int count = 0;
    // Each turn removes the lowest set bit, so empty groups cost nothing and __builtin_ctz is not
    // called with zero.
    for (uint32_t bits = activeGroups; bits != 0; bits &= bits - 1)
        count += lanesSet (voices[__builtin_ctz (bits)].active);
    return count;
}

bool AsterismEngine::voiceActive (int index) const noexcept
{
    // Reading through groups first brings the voices up to the current sample, unlike direct
    // access to voices.
    return (groups[index / groupSize].active & (1u << (index % groupSize))) != 0;
}

float AsterismEngine::voiceAmplitude (int index, int mode) const noexcept
{
    return groups[index / groupSize].modes[mode].amplitude.v[index % groupSize];
}

AsterismEngine::VoiceGroup& AsterismEngine::VoiceGroups::operator[] (int group) noexcept
{
    engine.catchUp();
    return engine.voices[group];
}

const AsterismEngine::VoiceGroup& AsterismEngine::VoiceGroups::operator[] (int group) const noexcept
{
    // Bringing the voices up to the ticks changes nothing the ticks would see.
    engine.catchUp();
    return engine.voices[group];
}
