#pragma once
// Text commands to objects, between instances.
//
// Another instance, or any program that speaks the block protocol, drives
// the objects of this one with one-line text commands, sent as blocks of
// type 14:
//     obj_find( "KEY" )->set_param( "name", value);
//     obj_find( 12 )->do_command( "text" );
// The designator is an object's registry key in double quotes, or its
// object-table index. Words are separated by blanks (bytes whose signed
// value is at most 32), so names and values can't contain blanks.
//
// The same lines are produced here when a parameter changes and the hub's
// "remote" parameter is on.
//
// Received lines are applied on the view thread, like every change of the
// tree; a line from a peer is applied only when the peer is allowed
// (net/net_peer.h).
#include "base/types.h"

class c_obj_ui;

// Room of a command line that obj_command_send writes (with its zero).
constexpr INT32 OBJ_COMMAND_LINE_SIZE = 2048;

// Applies one received command line, cut in place. The sender is the
// address the line came from, or NET_PEER_LOCAL ("local") for a line made
// in this process; a sender that is not allowed changes nothing. True when
// the line named an existing object with a whole call: set_param_value
// (whatever it then finds) or do_command was called.
bool obj_command_parse(char* line, C_PCHAR sender);

// Formats and sends a command line for the object: the call text (for
// example "set_param( \"speed\", 2.5)") after "obj_find( \"key\" )->", or
// after "obj_find( index )->" for an object without a file name. Nothing
// without a hub, with "remote" off or for a null object; a line that
// doesn't fit OBJ_COMMAND_LINE_SIZE is refused with a message.
void obj_command_send(c_obj_ui* obj, C_PCHAR call);

// Sends a text with its terminating zero as a block of type 14 on channel 0
// of the hub's "remote_link". Nothing without a running hub or for a null
// text.
void net_send_text(C_PCHAR text);

// Makes parameter changes go out as command lines (c_param::send_change).
// Called once at start-up, after the object model starts.
void obj_command_init();

// Plugs the hub into the objects' parameter sending (object/command.h
// obj_net_service); the program's start calls it.
void net_object_links_plug();
