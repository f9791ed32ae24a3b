// A block in which only modulation offsets moved rebuilds just the mixer channels whose reads took
// an offset that moved; the others keep their records. Presets whose LFOs sweep some channels'
// voice filters, and square LFOs whose offsets move in turns, with destinations retargeted,
// parameters written and the input mix moved mid-run, at short, long and changing block sizes,
// must give every channel record and every output sample the bits the full rebuild of every
// channel gives.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Move = testing_support::TimedMove;

struct Session
{
    std::string name;
    int preset;                   // -1: the default patch
    std::vector<int> blockSizes;  // taken in turn
    std::vector<Move> setUp;      // set before the first block
};

// An LFO moved onto another channel's filter and back off, a fader and the input mix written, a
// channel's filter cutoff written while an LFO sweeps it, and a send opened on a swept channel.
const std::vector<Move> moves {
    { 0.15, "lfo1Target", 44.0f },  // RETURN FILTER
    { 0.30, "padVolume", 0.3f },    { 0.42, "mix", 0.8f },         { 0.55, "lfo1Target", 46.0f },  // DRUMS FILTER
    { 0.70, "lfo1Target", 0.0f },   { 0.80, "padDelaySend", 0.4f }, { 0.95, "padFilterCutoff", 900.0f },
};

constexpr double seconds = 1.2;

// Each block's eight channel records and the output, as bits.
std::vector<uint32_t> render (const Session& session, bool movedOnly)
{
    OrvelProcessor::MixQueue::rebuildsMovedChannelsOnly = movedOnly;
    auto processor = testing_support::playingProcessor (session.preset, true);
    for (const auto& move : session.setUp)
        testing_support::setPlain (*processor, move.id, move.value);
    const int largest = *std::max_element (session.blockSizes.begin(), session.blockSizes.end());
    processor->prepareToPlay (48000.0, largest);

    std::vector<uint32_t> bits;
    const auto add = [&bits] (const void* data, size_t bytes)
    {
        const size_t at = bits.size();
        bits.resize (at + (bytes + 3) / 4);
        std::memcpy (bits.data() + at, data, bytes);
    };
    testing_support::playSession (*processor, session.blockSizes, seconds, bits, moves, {},
                                  [&]
                                  {
                                      for (const auto& channel : processor->mixerChannels)
                                      {
                                          const float values[] = { channel.gain,          channel.pan,           channel.reverbSend,
                                                                   channel.highpass,      channel.lowpass,       channel.filter.cutoff,
                                                                   channel.filter.resonance, channel.filter.drive, channel.filter.mix,
                                                                   channel.delaySend,     channel.shimmerSend,   channel.spaceSend };
                                          add (values, sizeof (values));
                                          const int flags[] = { channel.filter.mode, channel.mute ? 1 : 0, channel.solo ? 1 : 0 };
                                          add (flags, sizeof (flags));
                                      }
                                  });
    OrvelProcessor::MixQueue::rebuildsMovedChannelsOnly = true;
    return bits;
}

class MixerChannelRecords : public ::testing::TestWithParam<Session>
{
};
}

TEST_P (MixerChannelRecords, MovedChannelsOnlyKeepEveryRecordAndTheBits)
{
    const auto full = render (GetParam(), false);
    const auto moved = render (GetParam(), true);
    EXPECT_TRUE (testing_support::sameBits (full, moved));
}

namespace
{
std::vector<Session> sessions()
{
    std::vector<Session> all;
    const std::pair<const char*, int> patches[] = { { "Preset3", 3 }, { "Preset40", 40 }, { "Preset101", 101 } };
    const std::pair<const char*, std::vector<int>> sizes[] = { { "Block16", { 16 } }, { "Block128", { 128 } }, { "Changing", { 16, 1, 100, 37, 128, 5 } } };
    for (const auto& patch : patches)
        for (const auto& size : sizes)
            all.push_back ({ std::string (patch.first) + size.first, patch.second, size.second, {} });
    // Two square LFOs on two channels' filters: each offset holds between its edges, so blocks
    // come where one channel's reads moved and the other's held, each way round.
    const std::vector<Move> squares { { 0.0, "lfo1Shape", 3.0f }, { 0.0, "lfo1Rate", 3.0f },  { 0.0, "lfo1Target", 40.0f },  // ASTER FILTER
                                      { 0.0, "lfo1Depth", 0.5f }, { 0.0, "lfo2Shape", 3.0f },  { 0.0, "lfo2Rate", 5.3f },
                                      { 0.0, "lfo2Target", 41.0f },  // PAD FILTER
                                      { 0.0, "lfo2Depth", -0.4f } };
    for (const auto& size : sizes)
        all.push_back ({ std::string ("SquareLfos") + size.first, -1, size.second, squares });
    return all;
}
}

INSTANTIATE_TEST_SUITE_P (Sessions, MixerChannelRecords, ::testing::ValuesIn (sessions()), [] (const auto& test) { return test.param.name; });
