// The video folder's entries in the preferences' masters, set at start.
// View thread only.
#include "video/texture_flux_master.h"

#include "files/pref/pref.h"
#include "video/tex_video_master.h"

void video_pref_masters_plug()
{
    pref_master_plug<&c_tex_video_master::instance>(pref_master::tex_video);
    pref_master_plug<&c_texture_flux_master::instance>(pref_master::texture_flux);
}
