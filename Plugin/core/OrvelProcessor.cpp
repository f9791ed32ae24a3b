// Processor construction, teardown, host-facing operations and the 60 Hz housekeeping timer.
#include "core/OrvelProcessor.h"

#include "editor/OrvelEditor.h"

juce::AudioProcessor::BusesProperties OrvelProcessor::busesForThisBuild()
{
    BusesProperties buses;
    if (isApplicationBuild)
        buses = buses.withInput ("Input", juce::AudioChannelSet::stereo(), true);
    return buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

OrvelProcessor::OrvelProcessor()
    : juce::AudioProcessor (busesForThisBuild()),
      parameters (*this, nullptr, "OrvelGrain", layout())
{
    for (int i = 0; i < numMidiTargets; ++i)
    {
        midiMappings[i] = -1;
        midiValues[i] = -1;
        midiPickup[i] = false;
        midiTargetParameters[i] = parameters.getParameter (midiTargets[i]);
    }

    formatManager.registerBasicFormats();

    loadFactorySample (0);

    undoStack.clear();
    redoStack.clear();
    modified = false;

    for (auto* parameter : getParameters())
        parameter->addListener (this);

    startTimerHz (60);
}

OrvelProcessor::~OrvelProcessor()
{
    for (auto* parameter : getParameters())
        parameter->removeListener (this);

    stopTakeUnderLock();
    recorder.finish();
    stopTimer();

    delete pendingSample.exchange (nullptr);
    delete retiredSample.exchange (nullptr);
}

const juce::String OrvelProcessor::getName() const
{
    return isApplicationBuild ? "Orvel Grains" : "Orvel Grains Instrument";
}

void OrvelProcessor::releaseResources()
{
    audioReady = false;
    takeRecording = false;
    resampling = false;
    // The waveform preview stops here once the preview player exists.
}

juce::AudioProcessorEditor* OrvelProcessor::createEditor()
{
    return new OrvelEditor (*this);
}

bool OrvelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    if (! isApplicationBuild)
        return true;
    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono();
}

void OrvelProcessor::getStateInformation (juce::MemoryBlock&)
{
    // The binary state format is written here once it exists.
}

void OrvelProcessor::setStateInformation (const void*, int)
{
    // The binary state format is read here once it exists.
}

//==============================================================================
void OrvelProcessor::stopTakeUnderLock()
{
    const juce::SpinLock::ScopedLockType lock (renderLock);
    takeRecording = false;
    takeStartPending = false;
    takeFinishRequested = false;
    takeStopQueued = false;
    takeTailRemaining = -1;
}

void OrvelProcessor::setParameterWithGesture (const char* id, float plainValue)
{
    if (auto* parameter = parameters.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

void OrvelProcessor::timerCallback()
{
    // The audio thread never frees sample memory: its previous sample waits here.
    if (auto* retired = retiredSample.exchange (nullptr))
        delete retired;

    if (takeFinishRequested.exchange (false))
    {
        stopTakeUnderLock();
        recorder.finish();
        setParameterWithGesture ("playing", 0.0f);
    }

    if (recorder.diskError && recorder.running)
    {
        stopTakeUnderLock();
        recorder.finish();
    }

    for (int i = 0; i < numMidiTargets; ++i)
    {
        int value = midiValues[i].load();
        if (value < 0)
            continue;
        if (auto* parameter = midiTargetParameters[i])
            parameter->setValueNotifyingHost ((float) value / 127.0f);
        // A newer value stored meanwhile makes this fail; it is forwarded next tick.
        midiValues[i].compare_exchange_strong (value, -1);
    }
}

//==============================================================================
void OrvelProcessor::clearSolos()
{
    for (auto* id : { "grainSolo", "asterSolo", "padSolo", "textureSolo", "inputSolo", "returnSolo", "bassSolo", "drumSolo" })
        setParameterWithGesture (id, 0.0f);
}

juce::String OrvelProcessor::lfoRange (int lfoIndex) const
{
    if (lfoIndex < 0 || lfoIndex >= 6)
        return "No destination assigned";

    const auto* targetValue = parameters.getRawParameterValue (lfoIds[lfoIndex][2]);
    const int target = targetValue != nullptr ? (int) targetValue->load() : 0;
    if (target < 1 || target >= numModTargets)
        return "No destination assigned";

    auto* parameter = parameters.getParameter (modTargetIds[target]);
    const auto* depthValue = parameters.getRawParameterValue (lfoIds[lfoIndex][3]);
    if (parameter == nullptr || depthValue == nullptr)
        return "No destination assigned";

    const float v = parameter->getValue();
    const float d = std::abs (depthValue->load()) * 0.5f;
    const float lo = juce::jmax (v - d, 0.0f);
    const float hi = juce::jmin (v + d, 1.0f);
    return "Range: " + parameter->getText (lo, 12) + " to " + parameter->getText (hi, 12);
}

//==============================================================================
void OrvelProcessor::installSample (juce::AudioBuffer<float> buffer, double sampleRate, const juce::String& name)
{
    auto asset = std::make_shared<SampleAsset>();
    asset->buffer = std::move (buffer);
    asset->sampleRate = sampleRate;
    asset->name = name;

    const int frames = asset->buffer.getNumSamples();
    for (int bin = 0; bin < 1024; ++bin)
    {
        const int start = (int) ((int64_t) bin * frames / 1024);
        const int end = (int) ((int64_t) (bin + 1) * frames / 1024);
        float peak = 0.0f;
        for (int ch = 0; ch < asset->buffer.getNumChannels(); ++ch)
            for (int n = start; n < end; ++n)
                peak = juce::jmax (peak, std::abs (asset->buffer.getSample (ch, n)));
        asset->peaks[(size_t) bin] = peak;
    }

    auto* handoff = new SampleHandoff();
    handoff->sampleRate = sampleRate;
    const auto* left = asset->buffer.getReadPointer (0);
    const auto* right = asset->buffer.getReadPointer (asset->buffer.getNumChannels() > 1 ? 1 : 0);
    handoff->left.assign (left, left + frames);
    handoff->right.assign (right, right + frames);

    sampleSeconds = (float) (frames / sampleRate);
    std::atomic_store (&sampleAsset, std::shared_ptr<const SampleAsset> (std::move (asset)));
    // A record still pending when the next sample arrives was never heard: free it.
    delete pendingSample.exchange (handoff);
}

juce::String OrvelProcessor::sampleName() const
{
    if (auto asset = currentSample())
        return asset->name;
    return "No sample loaded";
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvelProcessor();
}
