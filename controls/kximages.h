#pragma once
// The program's image list (the main window's imgMain): an object kind code is the index of
// its icon; 10 is the key-word and SQL icon, 80, 81 and 82 are a routine's IN, OUT and INOUT
// arguments, and the other indexes the commands use have theirs. The icons are drawn here.
// Needs a running QGuiApplication.

class TImageList;

const TImageList& ObjectImages();
// The same images for 20-pixel buttons (the main window's imgButton).
const TImageList& ButtonImages();
