#pragma once
#include "values/GrowableArray.h"
#include "values/Icon.h"
#include "values/Map.h"
#include "values/Music.h"
#include "values/Picture.h"
#include "values/Sound.h"
#include "values/SpriteList.h"
#include "values/ValueList.h"

// The program's variables, one store per value type: globals by index from the front, locals
// appended at the end and addressed from it.
extern NumberList NumberStore;
extern BoolList BoolStore;
extern TextList TextStore;
extern ListDescriptorList ListStore;
extern IconList IconStore;
extern MapList MapStore;
extern PictureList PictureStore;
extern SoundList SoundStore;
extern MusicList MusicStore;
extern SpriteList SpriteStore;

// Start-up: every store empty.
void InitStores();
// Exit: every element released, every store empty again.
void FreeStores();
