#pragma once
// The module tree's side of the global clear-screen object: its creation
// with the render nodes (and the application's "clear_screen->" link), its
// update at the frame start, its draw before each view's modules, the
// colour-clear flag the frame end reads, the current viewport as its scissor
// box, and the class of every frame buffer object's clear-screen child. Run
// by bdd_plug at start. View thread only.
void clear_screen_tree_plug();
