// Answers the framework's modal alert windows in tests: reads what an alert asks, then closes it
// with a chosen button.
#pragma once

#include <JuceHeader.h>

#include "TestSupport.h"

namespace alert_answers
{
// The modal alert window on screen, or none.
inline juce::AlertWindow* currentAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            return alert;
    return nullptr;
}

// The description of the alert that opens (empty when none opens), which is then closed with `button`.
inline juce::String answerAlert (int button = 0)
{
    testing_support::pumpMessagesUntil ([] { return currentAlert() != nullptr; }, 1000);
    auto* alert = currentAlert();
    if (alert == nullptr)
        return {};
    const auto text = alert->getDescription();
    alert->exitModalState (button);
    testing_support::pumpMessages (30);
    return text;
}
}
