// Processor construction, teardown, host-facing operations and the 60 Hz housekeeping timer.
#include "core/OrvelProcessor.h"

#include "editor/OrvelEditor.h"

// Static because the constructor calls it to build the base class argument, before any member
// exists.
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
    // -1 has to mark "none" in both arrays, because 0 is a real learn code (controller 0 on the
    // first channel) and a real controller value.
    for (int i = 0; i < numMidiTargets; ++i)
    {
        midiMappings[i] = -1;
        midiValues[i] = -1;
        midiPickup[i] = false;
        midiTargetParameters[i] = parameters.getParameter (midiTargets[i]);
    }
    buildControlRoles();
    // No grain plays before the first block.
    for (auto& position : grainPositions)
        position = -1.0f;

    formatManager.registerBasicFormats();

    loadFactorySample (0);

    // Whatever the factory load recorded is dropped here, so a new instance starts unmodified with
    // nothing to undo.
    undoStack.clear();
    redoStack.clear();
    modified = false;

    // Listening begins after the load and the history reset, so gestures made during construction
    // never reach parameterGestureChanged.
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

    // A hand-off still in either slot belongs to the processor. Exchanging in null takes it
    // exactly once, and deleting null does nothing.
    delete pendingSample.exchange (nullptr);
    delete retiredSample.exchange (nullptr);
}

const juce::String OrvelProcessor::getName() const
{
    return isApplicationBuild ? "Orvel Grains" : "Orvel Grains Instrument";
}

// The recorder is not closed here: with takeRecording false and the recorder still running, the
// next timer tick closes the take without touching the transport.
void OrvelProcessor::releaseResources()
{
    audioReady = false;
    takeRecording = false;
    resampling = false;
    stopWaveformPreview();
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
    // A disabled input bus is neither stereo nor mono, so the application refuses it.
    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono();
}

//==============================================================================
void OrvelProcessor::stopTakeUnderLock (bool keepTail)
{
    // Holding renderLock makes the four flags and the tail change as one step for any other holder
    // of the lock. With keepTail the remaining tail count survives; otherwise -1 marks that none
    // is running.
    const juce::SpinLock::ScopedLockType lock (renderLock);
    takeRecording = false;
    takeStartPending = false;
    takeFinishRequested = false;
    takeStopQueued = false;
    if (! keepTail)
        takeTailRemaining = -1;
}

// Takes the value in the parameter's own units and normalises it. The surrounding gesture is what
// reaches parameterGestureChanged; an unknown id does nothing.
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

    // The audio thread raises the finish request before it clears "recording", so reading
    // "recording" first means a take found stopped here always has its request seen below.
    const bool stopped = ! takeRecording.load();
    // The exchange consumes the request, so one finished take is closed once.
    if (takeFinishRequested.exchange (false))
        closeTake (true);
    // A take that stopped without its tail ending (a disk error, or a preparation or release of
    // the audio side) is closed too, leaving the transport alone.
    else if (recorder.running && (recorder.diskError || stopped))
        closeTake (false);

    forwardMidiValues();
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
    // Destination 0 means unassigned, and a missing parameter is treated the same way.
    const int target = targetValue != nullptr ? (int) targetValue->load() : 0;
    if (target < 1 || target >= numModTargets)
        return "No destination assigned";

    auto* parameter = parameters.getParameter (modTargetIds[target]);
    const auto* depthValue = parameters.getRawParameterValue (lfoIds[lfoIndex][3]);
    if (parameter == nullptr || depthValue == nullptr)
        return "No destination assigned";

    // Works in normalised units, with half the depth on either side and its sign ignored. A value
    // of 0.9 with depth -0.4 gives d = 0.2, so lo is 0.7 and hi is 1.1 clamped to 1.0.
    const float v = parameter->getValue();
    const float d = std::abs (depthValue->load()) * 0.5f;
    const float lo = juce::jmax (v - d, 0.0f);
    const float hi = juce::jmin (v + d, 1.0f);
    return "Range: " + parameter->getText (lo, 12) + " to " + parameter->getText (hi, 12);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvelProcessor();
}
