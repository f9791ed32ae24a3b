// Test runner: the main thread is the framework's message thread for every test.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "app/AppTestSupport.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    // Windows of tests running beside this one come and go on the same display.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        app_testing::tolerateXErrors();
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
