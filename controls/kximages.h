#pragma once
// The program's image list (the main window's imgMain): an object kind code is the index of
// its icon; 10 is the key-word and SQL icon, 80, 81 and 82 are a routine's IN, OUT and INOUT
// arguments, and the other indexes the commands use have theirs. Generic commands take the
// pictures of the installed icon theme, read from its files; object kinds take our own
// drawings; an index whose picture cannot be read gets a drawn badge. Needs a running
// QGuiApplication.

#include <QString>

class TImageList;

const TImageList& ObjectImages();
// The same images for 20-pixel buttons (the main window's imgButton).
const TImageList& ButtonImages();

// The folder of the icon theme whose files the commands' pictures come from.
QString ImageThemeFolder();
// The images of ObjectImages() read from the theme in i_sThemeFolder.
TImageList LoadImages(const QString& i_sThemeFolder);
