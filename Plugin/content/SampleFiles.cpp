// Sample assets: install and publish (the message-thread side of the mailbox), decoding user files, import and export.
#include "core/OrvelProcessor.h"
#include "content/OrvelFiles.h"
#include "engine/Vector4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr int peakBins = 1024;
constexpr double minimumRate = OrvelProcessor::minimumSampleRate, maximumRate = OrvelProcessor::maximumSampleRate;
constexpr double maximumSeconds = OrvelProcessor::maximumSampleSeconds;
constexpr juce::int64 minimumFrames = OrvelProcessor::minimumSampleFrames;
constexpr int exportChunkFrames = 16384; // the WAV writer allocates per call: keep each call small

const char* const cannotDecode = "Cannot decode this file. Choose WAV, AIFF, FLAC or MP3.";
const char* const outOfLimits = "Choose an audio file up to 120 seconds.";
const char* const decodeFailed = "Audio decode failed.";

// NaN and infinities have all exponent bits set; tested on the bits so no compiler mode can fold it away.
// Four samples at a time: an install scans a million and more.
void zeroNonFinite (std::vector<float>& samples) noexcept
{
    const auto nonFinite = [] (Int4 bits) { return (bits & 0x7f800000) == 0x7f800000; };
    const size_t n = samples.size();
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const Int4 bits = (Int4) Vector4::load (&samples[i]);
        Vector4::store (&samples[i], (Float4) (bits & ~nonFinite (bits)));
    }
    for (; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, &samples[i], sizeof bits);
        if ((bits & 0x7f800000u) == 0x7f800000u)
            samples[i] = 0.0f;
    }
}

// Largest magnitude of each bin of frames, over both channels (all finite here). Four frames at a
// time, each lane keeping its own largest: the largest of them all is the same whatever the order.
std::array<float, peakBins> peakOverview (const std::vector<float>& left, const std::vector<float>& right) noexcept
{
    const auto magnitude = [] (Float4 x) { return (Float4) ((Int4) x & 0x7fffffff); };
    const auto larger = [] (Float4 a, Float4 b) { return (Float4) (((Int4) a & (a >= b)) | ((Int4) b & ~(a >= b))); };
    std::array<float, peakBins> peaks {};
    const uint64_t n = left.size();
    for (uint64_t bin = 0; bin < (uint64_t) peakBins; ++bin)
    {
        const uint64_t start = n * bin / peakBins;
        const uint64_t end = std::min (n, std::max (n * (bin + 1) / peakBins, start + 1));
        Float4 lanes {};
        uint64_t j = start;
        for (; j + 4 <= end; j += 4)
            lanes = larger (lanes, larger (magnitude (Vector4::load (&left[j])), magnitude (Vector4::load (&right[j]))));
        float peak = std::max ({ lanes[0], lanes[1], lanes[2], lanes[3] });
        for (; j < end; ++j)
            peak = std::max ({ peak, std::abs (left[j]), std::abs (right[j]) });
        peaks[bin] = peak;
    }
    return peaks;
}

// Uncompressed readers pad a data chunk that ends early with silence and still report success.
// Mapping the whole file shows how many of the announced frames are really there.
bool framesMissing (juce::AudioFormatManager& formats, const juce::File& file, const juce::AudioFormatReader& reader)
{
    for (auto* format : formats)
    {
        if (format->getFormatName() != reader.getFormatName())
            continue;
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));
        if (mapped == nullptr)
            return false;
        return ! mapped->mapEntireFile() || mapped->getMappedSection().getEnd() < reader.lengthInSamples;
    }
    return false;
}
}

//==============================================================================
void OrvelProcessor::installSample (juce::AudioBuffer<float> buffer, double sampleRate, const juce::String& name)
{
    installPrepared (prepareSample (std::move (buffer), sampleRate, name));
}

OrvelProcessor::PreparedSample OrvelProcessor::prepareSample (juce::AudioBuffer<float> buffer, double sampleRate,
                                                              const juce::String& name)
{
    jassert (buffer.getNumChannels() == 2 && sampleRate > 0.0);

    // The old data is garbage either way; freeing it first lowers the peak memory of a large install.
    delete retiredSample.exchange (nullptr);

    // Nothing here changes the current sample: an allocation failure leaves it in place.
    const auto frames = (size_t) buffer.getNumSamples();
    auto handoff = std::make_unique<SampleHandoff>();
    handoff->left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + frames);
    handoff->right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + frames);
    handoff->sampleRate = sampleRate;
    zeroNonFinite (handoff->left);
    zeroNonFinite (handoff->right);
    if (frames > 0)
    {
        // The asset and the audio thread must play identical data.
        std::copy (handoff->left.begin(), handoff->left.end(), buffer.getWritePointer (0));
        std::copy (handoff->right.begin(), handoff->right.end(), buffer.getWritePointer (1));
    }

    auto asset = std::make_shared<SampleAsset>();
    asset->peaks = peakOverview (handoff->left, handoff->right);
    asset->buffer = std::move (buffer);
    asset->sampleRate = sampleRate;
    asset->name = name;
    return { std::move (handoff), std::move (asset) };
}

void OrvelProcessor::installPrepared (PreparedSample prepared) noexcept
{
    const auto& asset = *prepared.asset;
    const auto seconds = (float) ((double) asset.buffer.getNumSamples() / asset.sampleRate);
    // A record still pending was never heard: the newer one replaces it.
    delete pendingSample.exchange (prepared.handoff.release());
    std::atomic_store (&sampleAsset, std::move (prepared.asset));
    sampleSeconds = seconds;
}

juce::String OrvelProcessor::sampleName() const
{
    if (auto asset = currentSample())
        return asset->name;
    return "No sample loaded";
}

//==============================================================================
juce::String OrvelProcessor::readSampleFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    try
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
        if (reader == nullptr || reader->numChannels < 1)
            return cannotDecode;

        const double rate = reader->sampleRate;
        const auto frames = reader->lengthInSamples;
        if (! std::isfinite (rate) || rate < minimumRate || rate > maximumRate
            || frames < minimumFrames || (double) frames > rate * maximumSeconds)
            return outOfLimits;

        if (framesMissing (formatManager, file, *reader))
            return decodeFailed;

        buffer.setSize (2, (int) frames, false, false, true);
        if (! reader->read (&buffer, 0, (int) frames, 0, true, true))
            return decodeFailed;
        if (reader->numChannels == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, (int) frames);

        sampleRate = rate;
        return {};
    }
    catch (const std::bad_alloc&)
    {
        // A file within the limits can still be too large for the memory left.
        return decodeFailed;
    }
}

juce::String OrvelProcessor::loadSample (const juce::File& file)
{
    beginEdit ("Import waveform");
    juce::String result;
    {
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        result = readSampleFile (file, buffer, rate);
        if (result.isEmpty())
        {
            try
            {
                installSample (std::move (buffer), rate, file.getFileName());
            }
            catch (const std::bad_alloc&)
            {
                // installSample allocates before it changes anything.
                result = decodeFailed;
            }
        }
    }

    if (result.isEmpty())
    {
        setParameterWithGesture ("grainSynthOn", 0.0f);
        factorySource = -1;
        setParameterWithGesture ("trimStart", 0.0f);
        setParameterWithGesture ("trimEnd", 1.0f);
    }
    endEdit();
    return result;
}

//==============================================================================
juce::String OrvelProcessor::exportSample (const juce::File& target, bool trimmed, bool floatFormat) const
{
    // Our own reference keeps the asset alive even if a new sample is installed meanwhile.
    const auto asset = currentSample();
    const juce::int64 frames = asset != nullptr ? asset->buffer.getNumSamples() : 0;
    if (frames < minimumFrames)
        return "Load or record audio first.";

    juce::int64 start = 0, length = frames;
    if (trimmed)
    {
        // Raw values: the region the user set, not the scene-morphed or modulated one.
        start = juce::jlimit<juce::int64> (0, frames, std::llround ((double) rawValue ("trimStart") * (double) frames));
        const auto end = juce::jlimit<juce::int64> (0, frames, std::llround ((double) rawValue ("trimEnd") * (double) frames));
        length = end - start;
    }
    if (length < minimumFrames)
        return "The selected region is too short.";

    // A hidden file beside the target; it replaces the target only once it is complete and is
    // deleted on every way out.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 16384);
    if (! stream->openedOk())
        return "Cannot open output file.";

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), asset->sampleRate, 2, floatFormat ? 32 : 24, {}, 0));
    if (writer == nullptr)
        return "Cannot create WAV writer.";
    auto* output = stream.release(); // the writer owns it now

    for (juce::int64 done = 0; done < length; done += exportChunkFrames)
    {
        const int count = (int) std::min<juce::int64> (exportChunkFrames, length - done);
        if (! writer->writeFromAudioSampleBuffer (asset->buffer, (int) (start + done), count))
            return "WAV export failed.";
    }
    if (! writer->flush())
        return "WAV export failed.";
    output->flush();
    if (output->getStatus().failed())
        return "WAV export failed.";
    writer.reset(); // completes the header and closes the file

    // One rename or nothing: the target stays as it was (a folder is never replaced) and the
    // temporary file goes with `temporary`.
    if (! OrvelFiles::replaceByRename (temporary.getFile(), target))
        return "Cannot finalize WAV file.";
    return {};
}
