#pragma once
// The program's image list of object icons (the main window's imgMain): an object kind code
// is the index of its icon; 10 is the key-word and SQL icon, 80, 81 and 82 are a routine's
// IN, OUT and INOUT arguments. The icons are drawn here. Needs a running QGuiApplication.

class TImageList;

const TImageList& ObjectImages();
