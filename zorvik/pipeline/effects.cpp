/*
 * Holds the compile-time table that ties each effect's switch, setter, filter step and controls
 * together, and the lookups into it. Effect indexes the table by id, while the two Find functions
 * search it. CEffectSwitches walks the same rows to copy the shared atomic switches into a bitset
 * and back, so a frame can work with fixed values while the originals keep changing.
 */
#include "zorvik/pipeline/effects.h"

#include <algorithm>
#include <array>

#include "resources/resource_ids.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/pipeline/filter_step.h"

namespace zorvik {

namespace {

// Members a row leaves out keep their defaults, so kDebugSwitch1 has no settings key, no step and
// no say in processing.
constexpr std::array<EffectDescriptor, kEffectCount> kEffects{{
    {.id = EffectId::kFaceTracking,
     .field = &FilterSwitches::faceTracking,
     .setSwitch = &SetFaceTracking,
     .decidesProcessing = true,
     .settingsKey = "face_tracking",
     .remembered = true,
     .checkBoxId = kIdFaceTracking,
     .page = kCmdBluePage,
     .renderOption = "--face-tracking"},
    {.id = EffectId::kNoiseFilter,
     .field = &FilterSwitches::noiseFilter,
     .setSwitch = &SetNoiseFilter,
     .decidesProcessing = true,
     .settingsKey = "noise_filter",
     .remembered = true,
     .step = &NoiseFilterStep,
     .checkBoxId = kIdNoiseFilter,
     .page = kCmdBluePage,
     .renderOption = "--noise"},
    {.id = EffectId::kEdgeDetection,
     .field = &FilterSwitches::edgeDetection,
     .setSwitch = &SetEdgeDetection,
     .decidesProcessing = true,
     .settingsKey = "edge_detection",
     .step = &ToneFiltersStep,
     .checkBoxId = kIdEdgeDetection,
     .page = kCmdGreenPage,
     .renderOption = "--edge"},
    {.id = EffectId::kSolarize,
     .field = &FilterSwitches::solarize,
     .setSwitch = &SetSolarize,
     .decidesProcessing = true,
     .settingsKey = "solarize",
     .step = &ToneFiltersStep,
     .checkBoxId = kIdSolarize,
     .page = kCmdGreenPage,
     .renderOption = "--solarize"},
    {.id = EffectId::kInverse,
     .field = &FilterSwitches::inverse,
     .setSwitch = &SetInverse,
     .decidesProcessing = true,
     .settingsKey = "inverse",
     .step = &ToneFiltersStep,
     .checkBoxId = kIdInverse,
     .page = kCmdGreenPage,
     .renderOption = "--inverse"},
    {.id = EffectId::kDebugSwitch2,
     .field = &FilterSwitches::debugSwitch2,
     .setSwitch = &SetDebugSwitch2,
     .step = &TrackerRectanglesStep,
     .needsTracking = true,
     .checkBoxId = kIdDebug2,
     .page = kDebugControlsPage,
     .renderOption = "--debug2"},
    {.id = EffectId::kShowFaceLocation,
     .field = &FilterSwitches::showFaceLocation,
     .setSwitch = &SetShowFaceLocation,
     .settingsKey = "show_face_location",
     .remembered = true,
     .step = &FaceLocationStep,
     .needsTracking = true,
     .checkBoxId = kIdShowFaceLocation,
     .page = kCmdBluePage,
     .renderOption = "--show-face"},
    {.id = EffectId::kDebugSwitch1,
     .field = &FilterSwitches::debugSwitch1,
     .setSwitch = &SetDebugSwitch1,
     .checkBoxId = kIdDebug1,
     .page = kDebugControlsPage,
     .renderOption = "--debug1"},
    {.id = EffectId::kDebugSwitch3,
     .field = &FilterSwitches::debugSwitch3,
     .setSwitch = &SetDebugSwitch3,
     .checkBoxId = kIdDebug3,
     .page = kDebugControlsPage,
     .renderOption = "--debug3"},
}};

// Also catches a missing row: were kEffectCount 10 with nine rows here, row 9 would be
// value-initialised with id 0, and 0 differs from 9.
constexpr bool RowsInIdOrder() {
    for (size_t i = 0; i < kEffects.size(); ++i) {
        if (static_cast<size_t>(kEffects[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInIdOrder(), "the rows stand in EffectId order");

}  // namespace

std::span<const EffectDescriptor> Effects() {
    return kEffects;
}

// No range check: `id` must be one of the enumerators. kSolarize is 3, and the assertion above
// guarantees that row 3 is its row.
const EffectDescriptor& Effect(EffectId id) {
    return kEffects[static_cast<size_t>(id)];
}

const EffectDescriptor* FindEffectByCheckBox(int controlId) {
    // The first match wins, so check box ids must be unique. The pointer refers to the static
    // table and stays valid.
    const auto row = std::ranges::find(kEffects, controlId, &EffectDescriptor::checkBoxId);
    return row == kEffects.end() ? nullptr : &*row;
}

const EffectDescriptor* FindEffectByRenderOption(std::string_view option) {
    const auto row = std::ranges::find(kEffects, option, &EffectDescriptor::renderOption);
    return row == kEffects.end() ? nullptr : &*row;
}

CEffectSwitches::CEffectSwitches(const FilterSwitches& switches) {
    // Each switch is a separate relaxed load, so a change made during the loop may or may not be
    // caught; afterwards the copy no longer follows the originals.
    for (const EffectDescriptor& effect : kEffects) {
        Set(effect.id, switches.*effect.field);
    }
}

void CEffectSwitches::ApplyTo(FilterSwitches& switches) const {
    // Fields without a row, such as zoomLevel, keep their values. The fields are written directly,
    // without calling setSwitch.
    for (const EffectDescriptor& effect : kEffects) {
        switches.*effect.field = IsOn(effect.id);
    }
}

bool CEffectSwitches::AnyDecidesProcessing() const {
    // Face location alone gives false, since its row leaves decidesProcessing unset; with face
    // tracking also on, the result is true.
    return std::ranges::any_of(kEffects, [this](const EffectDescriptor& effect) {
        return effect.decidesProcessing && IsOn(effect.id);
    });
}

}  // namespace zorvik
