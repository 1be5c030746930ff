// Every number field of the editors' panels, in one table: the panels take their numbers by these
// entries, and the field walk walks every entry, the layout's number controls checked against it.
// A new number field gets its entry here. ORDER NUMBERFIELDS: kAll lists every entry.
#pragma once

#include "quillane/editor/FieldNumbers.h"
#include "quillane/minigames/traintravel/TrainTravel.h"
#include "quillane/scene/SceneRecord.h"
#include "quillane/settings/OptionLevels.h"

namespace quillane::numberfields {

// The layer menus', as the project file holds them: a sky that scrolls either way, a strip's step
// and pauses that do not run backwards (the pauses a pair: the least not above the most), its
// level of detail.
inline constexpr double kLargest = kSaneCoordinate;
inline constexpr st_NumberField kSkySpeed{
    .panel = "HeavenEditor", .control = "speedvalue", .name = "Speed", .low = -kLargest, .high = kLargest};
inline constexpr st_NumberField kFrameStep{
    .panel = "TextureStripEditor", .control = "speedvalue", .name = "Frame step", .high = kLargest};
inline constexpr st_NumberField kPauseMin{
    .panel = "TextureStripEditor", .control = "min_time", .name = "Pause min", .high = kLargest};
inline constexpr st_NumberField kPauseMax{
    .panel = "TextureStripEditor", .control = "max_time", .name = "Pause max", .high = kLargest};
inline constexpr st_NumberField kDetailLevel{.panel = "TextureStripEditor",
                                             .control = "LOD_level",
                                             .name = "Detail level",
                                             .high = kMaxDetailLevel,
                                             .whole = true};

// The dance editor's save panel, as the game plays a move list: notes that move, a goal that can be
// missed (its top, the recording's best score, checked with the recording).
inline constexpr st_NumberField kDanceSpeed{
    .panel = "DanceEditor", .control = "speed", .name = "Speed", .aboveLow = true};
inline constexpr st_NumberField kDanceNeeded{
    .panel = "DanceEditor", .control = "needed", .name = "Needed", .whole = true};
inline constexpr st_NumberField kDanceLength{.panel = "DanceEditor", .control = "time", .name = "Length"};

// The train editor's play options, as the game plays them (it takes no more agents nor closed
// stations), and a station's distances, in stations: none is farther from another than the board
// holds.
inline constexpr st_NumberField kAgents{.panel = "TrainTravelPlayOptions",
                                        .control = "NumOfAgents",
                                        .name = "Agents",
                                        .high = cl_TrainTravelPanel::kMaxAgents,
                                        .whole = true};
inline constexpr st_NumberField kClosedStations{.panel = "TrainTravelPlayOptions",
                                                .control = "NumOfOutOfOrder",
                                                .name = "Closed stations",
                                                .high = cl_TrainTravelPanel::kMaxNodes,
                                                .whole = true};
inline constexpr st_NumberField kOriginDistance{.panel = "TrainTravelNodeOptions",
                                                .control = "OriginDistance",
                                                .name = "Origin distance",
                                                .high = cl_TrainTravelPanel::kMaxNodes,
                                                .whole = true};
inline constexpr st_NumberField kDestinationDistance{.panel = "TrainTravelNodeOptions",
                                                     .control = "DestinationDistance",
                                                     .name = "Destination distance",
                                                     .high = cl_TrainTravelPanel::kMaxNodes,
                                                     .whole = true};

inline constexpr const st_NumberField* kAll[] = {
    &kSkySpeed,    &kFrameStep,   &kPauseMin, &kPauseMax,       &kDetailLevel,    &kDanceSpeed,
    &kDanceNeeded, &kDanceLength, &kAgents,   &kClosedStations, &kOriginDistance, &kDestinationDistance};

}  // namespace quillane::numberfields
