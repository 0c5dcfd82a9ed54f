#pragma once
// Plugs the module tree into the program: registers its classes (so that
// the environment makes the application and the viewports by name) and sets
// the hooks through which the frame, the start-up phases, the environment,
// the frame buffer objects and the parameter-file reader reach it. Called
// once at program start, before phase 1; harmless when called again.
void tree_plug();
// Steps of the start-up phases (plugged by main): the focus of the
// application object then the module container, and of the module
// container alone. Nothing without them.
void focus_app_and_modules();
void focus_modules();
// The view camera's hooks into the tree, the frame and its viewport
// (called by tree_plug).
void camera_plug();
