// Takes and resample captures from the surface's buttons: RECORD STEMS, EXPORT TAKE, CLEAR TAKE
// and RESAMPLE. The processor carries them out; the surface words the outcome.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"

void OrvelSurface::recordStems()
{
    // The surface supplies the three wordings and posts whatever pressRecord() hands back.
    postStatus (processor.pressRecord ({ "Stop queued. Capturing the selected tail before saving the take.",
                                         "Recording eight aligned stems and a mix directly to disk.",
                                         "Start the audio device before recording stems." }));
}

void OrvelSurface::exportTake()
{
    // The chooser lives in a member because launchAsync() returns at once and the dialog closes if
    // its FileChooser is destroyed.
    fileChooser = std::make_unique<juce::FileChooser> ("Choose a folder for the eight stems and mix", juce::File(),
                                                       juce::String(), true, false, nullptr);
    // The surface can be deleted while the dialog is open; the safe pointer then reads null and
    // the callback does nothing.
    juce::Component::SafePointer<OrvelSurface> surface (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [surface] (const juce::FileChooser& chooser)
                              {
                                  if (surface != nullptr)
                                      surface->takeFolderChosen (chooser.getResult());
                              });
}

void OrvelSurface::takeFolderChosen (const juce::File& folder)
{
    // A cancelled dialog yields an empty File, which leaves the take and the status line as they
    // were.
    if (folder == juce::File())
        return;
    // A take still running here is cut off without its tail.
    const auto error = processor.exportTake (folder);
    postStatus (error.isEmpty() ? "Copied eight aligned stems, the mix and MIDI into a new Orvel Grains Take folder."
                                : error);
}

void OrvelSurface::clearTake()
{
    processor.clearTake();
    postStatus ("Take cleared from export selection. Saved files remain in Music / Orvel Grains / Takes.");
}

void OrvelSurface::toggleRecording()
{
    // One button both stops and starts: a running capture is finished here and the method returns
    // before the start below.
    if (processor.resampling)
    {
        // The length before the finish resets the count.
        const double seconds = (double) processor.capturePosition.load() / processor.currentSampleRate.load();
        const auto error = processor.finishRecording();
        // Cleared so that the next timerCallback() does not take this stop for a capture that
        // filled up by itself, finish it a second time and post the 60-second message.
        resampleStarted = false;
        if (error.isEmpty())
            waveformReplaced();
        // An empty error means success. 480000 frames at 48000 Hz read as 10.0 seconds.
        postStatus (error.isEmpty() ? "Captured " + juce::String (seconds, 1) + " seconds. Use Save WAV to keep it." : error);
        return;
    }

    resampleStarted = processor.startResample (resampleFromOutput);
    postStatus (resampleFromOutput ? "Recording the instrument output. Press STOP REC to finish."
                                   : "Recording input. Check your interface input channels and input meter.");
}
