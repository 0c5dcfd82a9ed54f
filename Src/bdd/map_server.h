#pragma once
// c_map_server: a map from a 32-bit key to owned elements (deleted with the
// map), on a hash map of 8 buckets at start with a maximum load factor of
// 1.0, with two cached keys (-42: none) and a cached element (none). The
// modules keep their datasets in it (tablet strokes, adjustable-grid
// points). View thread only.
#include <unordered_map>

template <class K, class T>
class c_map_server {
public:
    c_map_server()
    {
        map.rehash(8);
        map.max_load_factor(1.0f);
    }
    // Deletes every element held, then empties the map.
    ~c_map_server()
    {
        for (auto& entry : map)
            delete entry.second;
        map.clear();
    }
    c_map_server(const c_map_server&) = delete;
    c_map_server& operator=(const c_map_server&) = delete;

    std::unordered_map<K, T*> map;
    K key_cur = static_cast<K>(-42);
    K key_last = static_cast<K>(-42);
    T* element_cur = nullptr;
};
