// Runs outside bytes through every reader of states, projects and their XML, and checks what each
// promises: a refused input changes nothing; an accepted one leaves every value playable, writes
// a state that reads back to the same bytes, and renders finite audio. Shared by the fuzzer and by
// the tests that replay its inputs, so an input that once broke a promise is checked forever.
#pragma once

#include "core/OrvelProcessor.h"

#include <vector>

class StateFuzzing
{
public:
    // The first byte of an input picks the reader; the rest is what that reader gets.
    enum Reader : uint8_t
    {
        stateBlock,      // the bytes as a host hands them over
        wrappedDocument, // the bytes as the XML text of a well-formed block without a sample
        legacyDocument,  // the bytes as the XML text of an older XML-only state
        projectFile,     // the bytes as a project file
        outlineDocument, // the bytes as a collision outline document
        numReaders
    };

    // `scratch` is a folder of the caller's for the project files.
    explicit StateFuzzing (const juce::File& scratch);

    // The first promise the input breaks, or an empty string.
    juce::String run (const uint8_t* data, size_t size);
    // Whether the last run's reader took its input.
    bool accepted = false;

    // Real states, one or two per reader, with the reader byte in front.
    std::vector<juce::MemoryBlock> seeds();

    // Something of everything: scenes, an outline, learned controllers and a short sample.
    static void giveItASound (OrvelProcessor& processor);
    static juce::MemoryBlock stateOf (OrvelProcessor& processor);

private:
    juce::String afterRestore();
    juce::String soundness();

    juce::File project;
    OrvelProcessor processor;
    juce::MemoryBlock baseline, baselineWritten;
    bool atBaseline = true;
};
