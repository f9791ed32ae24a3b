// A group of voice filters run side by side steps only the glides that move and holds the rest:
// whichever one glide moves (cutoff, resonance, drive, blend, or none), driven or not, every
// filter of the group must give the bits the plain filter gives it, sample by sample.
#include "PlainVoiceFilter.h"
#include "SignalProbe.h"

#include "engine/VoiceFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
using Settings = VoiceFilter::Settings;

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

struct Case
{
    const char* name;
    int count;
    // Filter f's settings for run r; the modes hold from the start, so the weights settle early
    // and the filters go side by side for most of the session.
    std::function<Settings (int f, int r)> settingsAt;
};

// A value that steps every 40 runs (about 1700 samples), so its glide keeps moving through most
// runs; the session (about 2.7 s) outlasts the weights settling (about 1.2 s).
float stepping (int r, float from, float by) { return from + by * (float) ((r / 40) % 5); }
}

TEST (FilterGroupGlides, EachFilterKeepsThePlainFiltersBitsWhateverGlides)
{
    const Case cases[] = {
        { "nothing glides, undriven", 4, [] (int f, int) { return Settings { 1 + f % 2, 500.0f + 400.0f * (float) f, 0.3f, 0.0f, 0.9f }; } },
        { "nothing glides, driven, band pass and notch", 3, [] (int f, int) { return Settings { 4 + f, 700.0f + 500.0f * (float) f, 0.6f, 3.0f, 0.7f }; } },
        { "two cutoffs glide, driven low passes", 4, [] (int f, int r) {
              return Settings { 1, f % 2 ? stepping (r, 900.0f, 150.0f) : 600.0f + 200.0f * (float) f, 0.2f, 3.0f, 1.0f }; } },
        { "resonance alone glides, band pass among them", 4, [] (int f, int r) {
              return Settings { f == 0 ? 5 : 1 + f, 800.0f + 300.0f * (float) f, f == 0 ? stepping (r, 0.1f, 0.2f) : 0.4f, 0.0f, 1.0f }; } },
        { "blend alone glides", 3, [] (int f, int r) {
              return Settings { 1 + 2 * f, 1200.0f, 0.3f, 0.0f, f == 1 ? stepping (r, 0.2f, 0.2f) : 0.8f }; } },
        { "drive alone glides", 4, [] (int f, int r) {
              return Settings { 2 + f % 3, 400.0f + 600.0f * (float) f, 0.5f, f == 2 ? stepping (r, 0.0f, 2.5f) : 0.0f, 1.0f }; } },
    };
    const int runLengths[] = { 64, 17, 8, 128, 1, 40 };

    for (const auto& c : cases)
    {
        std::vector<VoiceFilter> together ((size_t) c.count);
        std::vector<PlainVoiceFilter> plain ((size_t) c.count);
        std::vector<SignalProbe::Noise> noise ((size_t) c.count);
        for (int f = 0; f < c.count; ++f)
        {
            together[(size_t) f].prepare (48000.0);
            plain[(size_t) f].prepare (48000.0);
            noise[(size_t) f].state = 4321u + 131u * (uint32_t) f;
            noise[(size_t) f].amplitude = 0.4f + 0.6f * (float) f;
        }
        int mismatches = 0;
        for (int r = 0; r < 3000 && mismatches == 0; ++r)
        {
            const int n = runLengths[(size_t) r % std::size (runLengths)];
            std::vector<std::vector<float>> left ((size_t) c.count), right ((size_t) c.count);
            std::vector<float*> lefts, rights;
            std::vector<VoiceFilter*> filters;
            for (int f = 0; f < c.count; ++f)
            {
                const Settings s = c.settingsAt (f, r);
                together[(size_t) f].setSettings (s);
                plain[(size_t) f].setSettings (s);
                for (int i = 0; i < n; ++i)
                {
                    left[(size_t) f].push_back (noise[(size_t) f].next());
                    right[(size_t) f].push_back (noise[(size_t) f].next());
                }
            }
            const auto input = std::make_pair (left, right);
            for (int f = 0; f < c.count; ++f)
            {
                lefts.push_back (left[(size_t) f].data());
                rights.push_back (right[(size_t) f].data());
                filters.push_back (&together[(size_t) f]);
            }
            VoiceFilter::processTogether (filters.data(), lefts.data(), rights.data(), c.count, n);

            for (int f = 0; f < c.count; ++f)
                for (int i = 0; i < n; ++i)
                {
                    const StereoSample y = plain[(size_t) f].tick ({ input.first[(size_t) f][(size_t) i], input.second[(size_t) f][(size_t) i] });
                    if ((! sameBits (left[(size_t) f][(size_t) i], y.left) || ! sameBits (right[(size_t) f][(size_t) i], y.right)) && mismatches++ == 0)
                        ADD_FAILURE() << c.name << ": run " << r << ", filter " << f << ", sample " << i << ": " << left[(size_t) f][(size_t) i] << ", "
                                      << right[(size_t) f][(size_t) i] << " for " << y.left << ", " << y.right;
                }
        }
    }
}
