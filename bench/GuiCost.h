// Interface cost cases: one widget per case. A run of orvel_bench prints the milliseconds per call
// (median); scripts/cost.sh "CASE" adds the instructions per call, counted by callgrind inside
// orvelGuiCostCalls only, with the milliseconds beside them. Targets for the pages: a full repaint
// at 1260x800 at most 25 million instructions, a timer tick that changes nothing at most 2 million.
#pragma once

#include <JuceHeader.h>

#include <functional>

#include "Bench.h"
#include "editor/InstrumentLook.h"

constexpr double fullRepaintTarget = 25.0e6;
constexpr double idleTickTarget = 2.0e6;

// The look as every view of the editor has it, for the length of a case.
struct LookScope
{
    juce::ScopedJuceInitialiser_GUI framework;
    InstrumentLook look;
    LookScope() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~LookScope() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

// Paints `component` at its current size, children included, into an ARGB image once per call.
void benchPaint (const char* caseName, juce::Component& component, double targetInstructions = 0);

// Runs one timer callback per call.
void benchTimer (const char* caseName, juce::Timer& timer, double targetInstructions = 0);
void benchTimer (const char* caseName, const std::function<void()>& tick, double targetInstructions = 0);

// A case whose body gets its own name as `caseName`, for the helpers above.
#define BENCH_GUI_CASE(name) \
    static void ORVEL_BENCH_CONCAT (guiBody_, __LINE__) (const char*); \
    static int ORVEL_BENCH_CONCAT (guiReg_, __LINE__) = \
        registerBench (name, [] { ORVEL_BENCH_CONCAT (guiBody_, __LINE__) (name); }, "orvelGuiCostCalls*"); \
    static void ORVEL_BENCH_CONCAT (guiBody_, __LINE__) ([[maybe_unused]] const char* caseName)
