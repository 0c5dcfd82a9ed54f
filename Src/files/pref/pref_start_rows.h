#pragma once
// The rows of the starting preferences, in order, as one list macro: each row
// starts with the storage its value is bound to (null: none), then the
// columns of its description: type, name, default, initial value, minimum,
// maximum (a group title's default is its member count), options. Expanded
// by files/pref/pref_start.cpp for the descriptions (with the column names of that
// file) and by the binder the program's start plugs (app/pref_plug.cpp,
// where the settings of every folder are in view) for the storage.
#define PREF_START_PARAMS_ROWS(ROW) \
    ROW(nullptr, GROUP, "Tracker Start...", 33, 33, 0, 0) \
    ROW(&start_with_openvr, BOOL, "start_with_openvr", 1, 0, 0, 1) \
    ROW(&midi_nb, INT, "midi_nb", 1, 0, 0, 26) \
    ROW(&ftdi_nb, INT, "ftdi_nb", 1, 0, 0, 26) \
    ROW(&hid_nb, INT, "hid_nb", 1, 0, 0, 26) \
    ROW(&start_with_dmx, BOOL, "start_with_dmx", 1, 0, 0, 1) \
    ROW(&start_with_joystick, BOOL, "start_with_joystick", 1, 0, 0, 1) \
    ROW(&start_with_joystick_b, BOOL, "start_with_joystick_b", 1, 0, 0, 1) \
    ROW(&start_with_ptgrey, BOOL, "start_with_ptgrey", 1, 0, 0, 1) \
    ROW(&start_with_jai, BOOL, "start_with_jai", 1, 0, 0, 1) \
    ROW(&ps3eye_allow, BOOL, "ps3eye_allow", 1, 0, 0, 1) \
    ROW(&kinect_allow, BOOL, "kinect_allow", 1, 0, 0, 1) \
    ROW(&kinect_azure, BOOL, "kinect_azure", 1, 0, 0, 1) \
    ROW(&kinect_v2, BOOL, "kinect_v2", 1, 0, 0, 1) \
    ROW(&kinect_sdk, BOOL, "kinect_sdk", 1, 0, 0, 1) \
    ROW(&realsense_allow, BOOL, "realsense_allow", 1, 0, 0, 1) \
    ROW(&neat_port_channel_one, SYM, "neat_port_channel_one", 1, 0, 0, PORT_MAX, nullptr, port_names) \
    ROW(&neat_tng_version_one, SYM, "neat_tng_version_one", 0, 1, 0, 1, nullptr, tng_names) \
    ROW(&neat_port_channel_two, SYM, "neat_port_channel_two", 1, 0, 0, PORT_MAX, nullptr, port_names) \
    ROW(&neat_tng_version_two, SYM, "neat_tng_version_two", 0, 1, 0, 1, nullptr, tng_names) \
    ROW(&glove_a_port_nb, SYM, "glove_a_port_nb", 1, 0, 0, PORT_MAX, nullptr, port_names) \
    ROW(&glove_b_port_nb, SYM, "glove_b_port_nb", 1, 0, 0, PORT_MAX, nullptr, port_names) \
    ROW(&start_with_spaceball, BOOL, "start_with_spaceball", 1, 0, 0, 1) \
    ROW(&start_with_magellan, BOOL, "start_with_magellan", 1, 0, 0, 1) \
    ROW(&isense_port_nb, SYM, "isense_port_nb", 1, 0, 0, PORT_MAX, nullptr, port_names) \
    ROW(&start_with_polhemus, BOOL, "start_with_polhemus", 1, 0, 0, 1) \
    ROW(&start_with_pcbird, BOOL, "start_with_pcbird", 1, 0, 0, 1) \
    ROW(&nvision_port_nb, SYM, "nvision_port_nb", 1, 0, 0, PORT_MAX, nullptr, port_names) \
    ROW(&analog_way_port_nb, SYM, "analog_way_port_nb", 1, 0, 0, PORT_MAX, nullptr, port_names) \
    ROW(&doremi_port_nb, SYM, "doremi_port_nb", 1, 0, 0, PORT_MAX, nullptr, port_names) \
    ROW(&start_with_toaster, BOOL, "start_with_toaster", 1, 0, 0, 1) \
    ROW(&start_with_hydra, BOOL, "start_with_hydra", 1, 0, 0, 1) \
    ROW(&start_with_wacom, BOOL, "start_with_wacom", 1, 0, 0, 1) \
    ROW(&start_with_mediapipe, BOOL, "start_with_mediapipe", 1, 0, 0, 1) \
    ROW(nullptr, GROUP, "Graphic Asked...", 19, 19, 0, 0) \
    ROW(&start_with_depth, BOOL, "start_with_depth", 0, 1, 0, 1) \
    ROW(&start_with_double, BOOL, "start_with_double", 0, 1, 0, 1) \
    ROW(&start_with_alpha, BOOL, "start_with_alpha", 1, 0, 0, 1) \
    ROW(&start_with_stereo, BOOL, "start_with_stereo", 1, 0, 0, 1) \
    ROW(&start_with_stencil, BOOL, "start_with_stencil", 1, 0, 0, 1) \
    ROW(&start_with_multisample, BOOL, "start_with_multisample", 1, 0, 0, 1) \
    ROW(&start_with_debug, BOOL, "start_with_debug", 1, 0, 0, 1) \
    ROW(&start_window_x, INT, "start_window_x", 0, 1200, INT32_LOW, INT32_HIGH) \
    ROW(&start_window_y, INT, "start_window_y", 0, 1200, INT32_LOW, INT32_HIGH) \
    ROW(&start_window_size_x, INT, "start_window_size_x", 1, 320, 1, INT32_HIGH) \
    ROW(&start_window_size_y, INT, "start_window_size_y", 1, 240, 1, INT32_HIGH) \
    ROW(&start_opengl_major, INT, "start_opengl_major", 3, 0, INT32_LOW, INT32_HIGH) \
    ROW(&start_opengl_minor, INT, "start_opengl_minor", 1, 0, INT32_LOW, INT32_HIGH) \
    ROW(&start_opengl_profile, SYM, "start_opengl_profile", 1, 2, 0, 2, nullptr, profile_names) \
    ROW(&opencl_allow, BOOL, "opencl_allow", 1, 0, 0, 1) \
    ROW(&opencl_context_by_program, BOOL, "opencl_context_by_program", 1, 0, 0, 1) \
    ROW(&opencl_image_format_verbose, BOOL, "opencl_image_format_verbose", 1, 0, 0, 1) \
    ROW(&opencv_opencl_device_wanted, STR, "opencv_opencl_device_wanted", 0, 0, 0, 0) \
    ROW(&opencv_start_with_cuda, BOOL, "opencv_start_with_cuda", 1, 0, 0, 1) \
    ROW(nullptr, GROUP, "Graphic bit nb...", 11, 11, 0, 0) \
    ROW(&bit_nb_red, INT_R, "bit_nb_red", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&bit_nb_green, INT_R, "bit_nb_green", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&bit_nb_blue, INT_R, "bit_nb_blue", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&bit_nb_alpha, INT_R, "bit_nb_alpha", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&bit_nb_depth, INT_R, "bit_nb_depth", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&bit_nb_index, INT_R, "bit_nb_index", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&bit_nb_stencil, INT_R, "bit_nb_stencil", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&bit_nb_accumulation_red, INT_R, "bit_nb_accumulation_red", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&bit_nb_accumulation_green, INT_R, "bit_nb_accumulation_green", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&bit_nb_accumulation_blue, INT_R, "bit_nb_accumulation_blue", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&bit_nb_accumulation_alpha, INT_R, "bit_nb_accumulation_alpha", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(nullptr, GROUP, "Quorvel Start...", 11, 11, 0, 0) \
    ROW(&bank_2d_nb, INT, "bank_2d_nb", 256, 32, 18, 2048) \
    ROW(&bank_2d_size, INT, "bank_2d_size", 1, 32, 1, 128) \
    ROW(&bank_3d_nb, INT, "bank_3d_nb", 4, 1, 18, 128) \
    ROW(&bank_3d_size, INT, "bank_3d_size", 1, 32, 1, 128) \
    ROW(&bank_text_nb, INT, "bank_text_nb", 1, 8, 1, 128) \
    ROW(&bank_text_size, INT, "bank_text_size", 1, 32, 1, 128) \
    ROW(&trax_sample_nb, INT, "trax_sample_nb", 512, 128, 1, INT32_HIGH) \
    ROW(&module_force_load_all, BOOL, "module_force_load_all", 1, 0, 0, 1) \
    ROW(&preload_data, BOOL, "preload_data", 1, 0, 0, 1) \
    ROW(&special_type, SYM, "special_type", 1, 0, 0, 6, nullptr, special_type_names) \
    ROW(&font_precision, FP32, "font_precision", 0, 1, 0, FP32_SPAN) \
    ROW(nullptr, GROUP, "Screen Resolution Start...", 8, 8, 0, 0) \
    ROW(&screen_change_force, BOOL, "screen_change_force", 1, 0, 0, 1) \
    ROW(&screen_size_force, BOOL, "screen_size_force", 1, 0, 0, 1) \
    ROW(&screen_width, INT, "screen_width", 1280, 640, 1, INT32_HIGH) \
    ROW(&screen_height, INT, "screen_height", 1024, 480, 1, INT32_HIGH) \
    ROW(&screen_bits_per_pixel_force, BOOL, "screen_bits_per_pixel_force", 1, 0, 0, 1) \
    ROW(&screen_bits_per_pixel_nb, INT, "screen_bits_per_pixel_nb", 16, 32, 1, INT32_HIGH) \
    ROW(&screen_frequency_force, BOOL, "screen_frequency_force", 1, 0, 0, 1) \
    ROW(&screen_frequency, INT, "screen_frequency", 60, 75, 1, INT32_HIGH) \
    ROW(nullptr, LINK, "Directory Pool->", 0, 0, 0, 0) \
    ROW(nullptr, GROUP, "system...", 2, 2, 0, 0) \
    ROW(&keep_system_awake, BOOL, "keep_system_awake", 0, 1, 0, 1) \
    ROW(&keep_display_on, BOOL, "keep_display_on", 0, 1, 0, 1) \
    ROW(nullptr, GROUP, "Misc...", 3, 3, 0, 0) \
    ROW(&dll_wrap_verbose, BOOL, "dll_wrap_verbose", 0, 1, 0, 1) \
    ROW(&start_with_lenticular, BOOL, "start_with_lenticular", 1, 0, 0, 1) \
    ROW(&timecode_image_per_second, SYM, "timecode_image_per_second", 0, 1, 0, 6, nullptr, timecode_names) \
    ROW(nullptr, GROUP, "Private...", 3, 3, 0, 0) \
    ROW(&camera_format, INT, "camera_format", 1, 24, -1, 24) \
    ROW(&camera_format_last, INT, "camera_format_last", 1, 11, -1, 24) \
    ROW(&file_dialog_path, FNAME, "file_dialog_path", 0, 0, 0, 0)
