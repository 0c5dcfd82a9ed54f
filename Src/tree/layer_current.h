#pragma once
// The layer being updated or drawn: a process-wide pointer that the module
// tree sets while it processes a layer, null outside layer processing.

class c_layer;

// Sets the current layer and its name (the text is not copied: it must live
// while the layer is current). A null layer ends layer processing.
void layer_current_set(c_layer* layer, const char* name);
c_layer* layer_current();
// The current layer's name; "" when the layer has no name; null when no
// layer is current.
const char* layer_current_name();
