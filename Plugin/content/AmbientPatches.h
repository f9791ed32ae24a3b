// Ambient patch identities and the recipes built from them.
#pragma once

#include <cstdint>

// Constant data only: building a recipe allocates nothing and may run on any thread.
class AmbientPatches
{
public:
    static constexpr int numIdentities = 56;

    // One hand-made row: which factory source, voices and textures, tempo, key, Euclidean pulse
    // and tonal character. Values are the parameters' own units (choices by index).
    struct Identity
    {
        int32_t source;        // factory source 0..95, installed as the sample; no parameter
        int32_t instrument;
        int32_t padType;
        int32_t textureType;
        int32_t textureTypeB;
        int32_t tempo;
        int32_t root;
        int32_t scale;         // also the scale type handed to the phrase dice
        int32_t euclidHits;
        int32_t euclidSteps;
        int32_t euclidClock;
        int32_t character;     // 0..5: picks the character-dependent values of a recipe
        const char* caption;
    };

    // An identity followed by the shaping half that the recipe's writer needs.
    struct Recipe
    {
        int32_t source = 0;
        int32_t instrument = 0;
        int32_t padType = 0;
        int32_t textureType = 0;
        int32_t textureTypeB = 0;
        int32_t tempo = 60;
        int32_t root = 0;
        int32_t scale = 0;
        int32_t euclidHits = 3;
        int32_t euclidSteps = 8;
        int32_t euclidClock = 1;
        int32_t character = 0;
        const char* caption = "";

        int32_t seed = 1;          // the "seed" parameter, 1..9999
        float brightness = 0.0f;   // grain low-pass, Asterism and pad brightness
        float motion = 0.0f;       // roam speed and the response routes' depths
        float space = 0.0f;        // the reverb mix
        int32_t progRow = 0;       // 0..2
        int32_t progVariant = 0;   // 0..1
        int32_t shape = 3;         // the "shape" choice
        bool drumsOn = false;
    };

    static const Identity identities[numIdentities];

    // Copies an identity into a recipe; the shaping fields keep their defaults.
    static Recipe fromIdentity (const Identity& identity) noexcept;

    // The recipe of factory row e (clamped to 0..55): the row's identity with shaping fields
    // that follow from the row number alone.
    static Recipe factoryRecipe (int row) noexcept;

    // A whole recipe rolled from one seed (0 rolls as 1): the same seed, the same recipe. Pure.
    static Recipe roll (uint32_t seed) noexcept;
};
