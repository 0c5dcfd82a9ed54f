#pragma once
// The 2D image bank the modules read and write ("Texture Binds"): the image
// modules and the modules that draw or sample an image of the bank. Set by
// the program when it makes its banks, null before. View thread only.

class c_img_2d;
template <class T>
class c_bind_img;

extern c_bind_img<c_img_2d>* bdd_img_bank;
