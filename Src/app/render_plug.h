#pragma once
// The frame pass plugged into the program: the renderer's frame stages, the
// start's render nodes, stereo, lenticular and render-area steps, the input
// handling's clear, and what the pass reads of the application. Main thread,
// at start.

// Plugs the frame into the renderer, the render-area record into the start,
// the clear into the input handling and the frame number into the
// connection drawing. Called once at program start.
void render_plug();
