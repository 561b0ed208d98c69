/*
 * Defines the global value stores and starts and ends them together; InitStores has to run before
 * the first append.
 */
#include "values/Stores.h"

NumberList NumberStore;
BoolList BoolStore;
TextList TextStore;
ListDescriptorList ListStore;
IconList IconStore;
MapList MapStore;
PictureList PictureStore;
SoundList SoundStore;
MusicList MusicStore;
SpriteList SpriteStore;

void InitStores() {
  NumberStore.Init();
  BoolStore.Init();
  TextStore.Init();
  ListStore.Init();
  IconStore.Init();
  MapStore.Init();
  PictureStore.Init();
  SoundStore.Init();
  MusicStore.Init();
  SpriteStore.Init();
}

void FreeStores() {
  NumberStore.Free();
  BoolStore.Free();
  // Free is deleted on the text and sprite lists, because FreeAll must release their elements'
  // block references first.
  TextStore.FreeAll();
  ListStore.Free();
  MapStore.FreeAll();
  IconStore.FreeAll();
  SpriteStore.FreeAll();
  PictureStore.FreeAll();
  SoundStore.FreeAll();
  MusicStore.FreeAll();
}
