// The layer being updated or drawn (tree/layer_current.h); it also names the
// place of printed messages. Any thread (one mutex).
#include "tree/layer_current.h"

#include <mutex>

#include "base/print.h"

namespace {

std::mutex current_mutex;
c_layer* current_layer = nullptr;
const char* current_name = nullptr;

} // namespace

void layer_current_set(c_layer* layer, const char* name)
{
    std::lock_guard<std::mutex> lock(current_mutex);
    current_layer = layer;
    current_name = layer ? name : nullptr;
    set_print_where_layer(layer ? (name ? name : "") : nullptr);
}

c_layer* layer_current()
{
    std::lock_guard<std::mutex> lock(current_mutex);
    return current_layer;
}

const char* layer_current_name()
{
    std::lock_guard<std::mutex> lock(current_mutex);
    if (!current_layer)
        return nullptr;
    return current_name ? current_name : "";
}
