// Voice filters run side by side (one filter a vector lane) must give each filter the bits it
// gets alone: groups of every size, every mode, drive, blend, gliding cutoffs, resonances, drives
// and blends, a mode cross-fade in the middle of a group, runs of every length.
#include "engine/VoiceFilter.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
using Settings = VoiceFilter::Settings;

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

struct Group
{
    const char* name;
    int count;
    // Filter f's settings for run r.
    std::function<Settings (int f, int r)> settingsAt;
};
}

TEST (FiltersTogether, EachFilterKeepsItsBitsFromProcessAlone)
{
    // Modes hold long enough for the weights to settle (about 1.2 s), which is when filters go
    // side by side.
    const Group groups[] = {
        { "three low passes held", 3, [] (int f, int) { return Settings { 1 + f % 2, 900.0f + 300.0f * (float) f, 0.22f, 3.0f, 1.0f }; } },
        { "four modes, cutoffs gliding", 4, [] (int f, int r) {
              return Settings { 3 + f, 400.0f + 35.0f * (float) (r % 50) + 200.0f * (float) f, 0.5f, 0.0f, 1.0f }; } },
        { "five driven, blends and resonances moving", 5, [] (int f, int r) {
              return Settings { 1 + f, 1500.0f, 0.1f * (float) ((r / 7 + f) % 10), 1.5f + 3.0f * (float) f, (r / 11) % 2 ? 0.5f : 1.0f }; } },
        { "seven of every mode, drives switched on and off", 7, [] (int f, int r) {
              return Settings { 1 + f % 6, 300.0f + 900.0f * (float) f, 0.3f, (float) ((r / 9 + f) % 3) * 5.0f, 0.8f }; } },
        // Filter 1 cross-fades to another mode, filter 2 fades off and on again: the group goes
        // on without them until they settle.
        { "cross-fades inside a group", 4, [] (int f, int r) {
              const int mode = f == 1 && r >= 1500 ? 6 : f == 2 && r >= 1600 && r < 1700 ? 0 : 2 + f % 3;
              return Settings { mode, 700.0f + (float) (r % 300), 0.6f, 2.0f, 1.0f }; } },
    };
    const int runLengths[] = { 1, 7, 8, 13, 64, 65, 100, 3, 128, 31 };

    for (const auto& group : groups)
    {
        std::vector<VoiceFilter> alone ((size_t) group.count), together ((size_t) group.count);
        std::vector<SignalProbe::Noise> noise ((size_t) group.count);
        for (int f = 0; f < group.count; ++f)
        {
            alone[(size_t) f].prepare (48000.0);
            together[(size_t) f].prepare (48000.0);
            noise[(size_t) f].state = 1000u + 77u * (uint32_t) f;
            noise[(size_t) f].amplitude = 0.5f + (float) f;
        }
        int mismatches = 0;
        for (int r = 0; r < 2400 && mismatches == 0; ++r)
        {
            const int n = runLengths[r % std::size (runLengths)];
            std::vector<std::vector<float>> left ((size_t) group.count), right ((size_t) group.count);
            std::vector<float*> lefts, rights;
            for (int f = 0; f < group.count; ++f)
            {
                const Settings s = group.settingsAt (f, r);
                alone[(size_t) f].setSettings (s);
                together[(size_t) f].setSettings (s);
                for (int i = 0; i < n; ++i)
                {
                    left[(size_t) f].push_back (noise[(size_t) f].next());
                    right[(size_t) f].push_back (noise[(size_t) f].next());
                }
            }
            auto expectedLeft = left, expectedRight = right;
            for (int f = 0; f < group.count; ++f)
            {
                alone[(size_t) f].process (expectedLeft[(size_t) f].data(), expectedRight[(size_t) f].data(), n);
                lefts.push_back (left[(size_t) f].data());
                rights.push_back (right[(size_t) f].data());
            }
            std::vector<VoiceFilter*> filters;
            for (auto& filter : together)
                filters.push_back (&filter);
            VoiceFilter::processTogether (filters.data(), lefts.data(), rights.data(), group.count, n);

            for (int f = 0; f < group.count; ++f)
                for (int i = 0; i < n; ++i)
                    if ((! sameBits (left[(size_t) f][(size_t) i], expectedLeft[(size_t) f][(size_t) i])
                         || ! sameBits (right[(size_t) f][(size_t) i], expectedRight[(size_t) f][(size_t) i]))
                        && mismatches++ == 0)
                        ADD_FAILURE() << group.name << ": run " << r << ", filter " << f << ", sample " << i << ": " << left[(size_t) f][(size_t) i]
                                      << ", " << right[(size_t) f][(size_t) i] << " for " << expectedLeft[(size_t) f][(size_t) i] << ", "
                                      << expectedRight[(size_t) f][(size_t) i];
        }
    }
}
