// Recorded engine output compared against a stored recording of an earlier, plainly written
// build of the same engines. Faster forms of an engine must keep its sound: every recorded
// value may differ from the stored one only by rounding.
//
// ORVEL_WRITE_REFERENCE=1 writes the recordings instead of comparing (for a deliberate change
// of sound, never to make a speed-up pass).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct ReferenceRecording
{
    explicit ReferenceRecording (std::string recordingName) : name (std::move (recordingName)) {}

    std::string name;
    std::vector<float> values;

    void add (float v) { values.push_back (v); }

    static std::string pathOf (const std::string& name)
    {
        return std::string (ORVEL_SOURCE_DIR) + "/tests/engine/reference/" + name + ".f32";
    }

    // Every value within `tolerance` x max(1, |stored|) of the stored one, same count.
    void expectMatchesStored (float tolerance) const
    {
        const auto path = pathOf (name);
        if (const char* write = std::getenv ("ORVEL_WRITE_REFERENCE"); write != nullptr && *write == '1')
        {
            FILE* f = std::fopen (path.c_str(), "wb");
            ASSERT_NE (f, nullptr) << path;
            std::fwrite (values.data(), sizeof (float), values.size(), f);
            std::fclose (f);
            GTEST_SKIP() << "wrote " << path;
        }

        std::vector<float> stored;
        FILE* f = std::fopen (path.c_str(), "rb");
        ASSERT_NE (f, nullptr) << "no stored recording " << path;
        float v;
        while (std::fread (&v, sizeof (float), 1, f) == 1)
            stored.push_back (v);
        std::fclose (f);

        ASSERT_EQ (values.size(), stored.size()) << name;
        size_t worst = 0;
        double worstError = 0.0;
        int mismatches = 0;
        for (size_t i = 0; i < values.size(); ++i)
        {
            const double error = std::abs ((double) values[i] - (double) stored[i])
                               / std::max (1.0, std::abs ((double) stored[i]));
            if (! (error <= tolerance))  // a NaN is a mismatch too
            {
                ++mismatches;
                if (! (error <= worstError))
                {
                    worstError = error;
                    worst = i;
                }
            }
        }
        EXPECT_EQ (mismatches, 0) << name << ": worst at value " << worst << " of " << values.size()
                                  << ", " << values[worst] << " against " << stored[worst];
    }
};
