// How recognised events reach the animals: the sensor readings kept for the
// panel, the microphone meter, which events pass their cool-downs, the
// cool-downs they set, and the response of the reef school or of the habitat
// animals to each. An admitted event is also handed to the status line
// through the host's `record_event`.
#pragma once

#include <cstddef>
#include <span>

#include "sensing/interaction_event.h"

namespace tidemere {

struct Aquarium;

// One frame's sensor readings: copies the statuses and the camera presence,
// moves the microphone meter (`now` is the steady clock in seconds) and
// answers the camera event, then the microphone event, when admitted.
void react(Aquarium& aquarium, const SensorSnapshot& camera, const SensorSnapshot& microphone, int window_width,
           int window_height, double now);

// True when an event of this kind is to be answered now: not empty, the
// window has a size, and no cool-down blocks it. An admitted event sets the
// cool-downs of its kind on the simulation clock.
bool admit_event(Aquarium& aquarium, int kind, int window_width, int window_height);

// The response of the current scene's animals to an admitted event, with the
// window's aspect (width / height).
void respond(Aquarium& aquarium, const InteractionEvent& event, float aspect);

// The reef school's response to an event at (x, y), fractions of the window
// already mirrored, with velocity (vx, vy) for motion targets. Does nothing
// outside reef scenes.
void respond_reef(Aquarium& aquarium, int kind, float x, float y, float vx, float vy, float aspect);
// The habitat animals' response, the same way. Does nothing in reef scenes.
void respond_habitat(Aquarium& aquarium, int kind, float x, float y, float vx, float vy, float aspect);

// A click on the water at client pixel (x, y): answered as a hand there,
// without cool-downs or status line. Only once the scene's life is loaded
// and the window has a size.
void approach_click(Aquarium& aquarium, int x, int y, int width, int height);

// A scripted run's step at `scripted_time`: every event from `next` on whose
// time is not after it is answered as the camera's event of a frame with a
// silent microphone; `next` moves past them.
void deliver_replay(Aquarium& aquarium, std::span<const InteractionEvent> events, size_t& next, double scripted_time,
                    int window_width, int window_height, double now);

}  // namespace tidemere
