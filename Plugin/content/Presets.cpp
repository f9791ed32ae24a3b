// The factory presets' banks and names.
#include "content/SoundLibrary.h"

// Constant tables that name the factory presets and divide them into consecutive banks. The bank
// names and the bank bounds run in parallel, so a change to one needs the matching change in the
// other.
const char* const SoundLibrary::presetBanks[numPresetBanks] = {
    "Dark Foundations", "Orbital Melodies", "Distant Pulses", "Night Soundscapes", "Slow Evolution",
    "Asterism Studies", "Deep Space", "Long Arcs", "Harmonic Flow", "Start Here",
    "East Coast / Dark Synth", "West Coast / Dark Synth"
};

// Bank b runs from entry b up to, but not including, entry b + 1. Bank 1 therefore holds presets
// 12 to 18, and bank 9 holds preset 56 alone. The extra last entry, 105, closes the final bank.
const int SoundLibrary::presetBankStarts[numPresetBanks + 1] = { 0, 12, 19, 29, 35, 38, 44, 47, 50, 56, 57, 81, 105 };

// The array has a fixed size: too many names fail to compile, too few leave null pointers at the
// end.
const char* const SoundLibrary::ambientPresetNames[numAmbientPresetNames] = {
    "Frozen Bloom", "Glass Tides", "Worn Orbit", "Velvet Choir", "Rain Cathedral", "Low Orbit",
    "Copper Garden", "Tidal Memory", "Reed Constellation", "Frozen Strings", "Broken Transmission",
    "Night Piano", "Coral Relay", "Glass Switchyard", "Low Lantern", "Weather Loom", "Glacier Halo",
    "Tape Clock", "River Choir"
};

const char* const SoundLibrary::creationNames[numCreationNames] = {
    "Window Seat", "After Hours Tram", "Rain on Formica", "Pocket Cinema", "Moon Dial", "Coastal Relay",
    "Copper Lantern", "Signal in Transit", "Soft Focus", "Basement Polaroid", "Mosslight", "Ash Meridian",
    "White Signal", "Warm Circuit", "Silk Reservoir", "Low Beacon", "Murmuration", "Blue Hour Glass",
    "Silk Constellation", "Silk in Orbit", "Porcelain Rain", "Harmonium Dusk", "Bronze Observatory",
    "Vox After Dark", "Six Sparks", "Lantern in Fog", "Saltwater Echo", "Violet Wake", "Ember Conversations",
    "Slow Weather", "Tidal Return", "Soft Landings", "Held Horizon", "Slow Answers", "Suspended Lanterns",
    "Tidal Resolution", "Sixfold Motion"
};

const char* const SoundLibrary::initPresetName = "Init / Dark Canvas";
const char* const SoundLibrary::initPresetCaption = "Simple minor pad + felt grains / no motion / ready to build";
