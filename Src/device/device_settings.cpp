// The device start settings: no device starts by default.
#include "device/device_settings.h"

// Holds the start-up choices for the devices: on/off switches, serial port numbers and object
// counts. The switches start false and the ports and counts at 0, while both protocol selectors
// start at 1, the value the header lists as "TNG 3".
bool start_with_openvr = false;
bool demo_log = false;
INT32 midi_nb = 0;
INT32 ftdi_nb = 0;
INT32 hid_nb = 0;
bool start_with_dmx = false;
bool start_with_joystick = false;
bool start_with_joystick_b = false;
UINT32 neat_port_channel_one = 0;
UINT32 neat_tng_version_one = 1;
UINT32 neat_port_channel_two = 0;
UINT32 neat_tng_version_two = 1;
UINT32 glove_a_port_nb = 0;
UINT32 glove_b_port_nb = 0;
bool start_with_spaceball = false;
bool start_with_magellan = false;
UINT32 isense_port_nb = 0;
bool start_with_polhemus = false;
bool start_with_pcbird = false;
UINT32 nvision_port_nb = 0;
UINT32 analog_way_port_nb = 0;
UINT32 doremi_port_nb = 0;
bool start_with_toaster = false;
bool start_with_hydra = false;
bool start_with_wacom = false;
bool start_with_mediapipe = false;
