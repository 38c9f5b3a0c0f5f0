// Ogg Vorbis stream player: one OpenAL source per piece, refilled from an SDL timer.
#pragma once
