#!/bin/sh
# Draws the settings dialogs' pictures once; the PNG files are committed and
# compiled into the program's resources (see ../CMakeLists.txt). Needs
# ImageMagick's convert; run from this folder.
set -e
C="convert -size 64x64 xc:white -strokewidth 1"

# The panel's box in an oblique view: back face up and right of the front one.
BOX="-stroke gray60 -fill none -draw 'rectangle 24,10 56,42'"
BOX="$BOX -draw 'line 12,54 24,42' -draw 'line 44,54 56,42' -draw 'line 12,22 24,10' -draw 'line 44,22 56,10'"
BOX="$BOX -stroke black -strokewidth 2 -draw 'rectangle 12,22 44,54'"
# The drawn panel view.
VIEW="-stroke black -strokewidth 2 -fill none -draw 'rectangle 10,14 54,50'"

base() { # number, picture, x, y
    eval "$C $2 -stroke red -fill red -strokewidth 1 -draw 'circle $3,$4 $(($3 + 4)),$4' -strip PNG32:DrawingBase$1.png"
}

base 1 "$BOX" 24 42
base 2 "$BOX" 56 42
base 3 "$BOX" 24 10
base 4 "$BOX" 56 10
base 5 "$BOX" 12 54
base 6 "$BOX" 44 54
base 7 "$BOX" 12 22
base 8 "$BOX" 44 22
base 9 "$VIEW" 10 14
base 10 "$VIEW" 10 50
base 11 "$VIEW" 54 14
base 12 "$VIEW" 54 50

# Sheet orientation: a sheet lying and standing, each with its title block.
convert -size 32x32 xc:none -stroke black -fill white -draw 'rectangle 2,7 29,24' -fill none \
    -draw 'rectangle 17,19 27,22' -strip PNG32:ShtampOrientG.png
convert -size 32x32 xc:none -stroke black -fill white -draw 'rectangle 7,2 24,29' -fill none \
    -draw 'rectangle 12,24 22,27' -strip PNG32:ShtampOrientV.png

# The image zone of a user's title block: the fragment's frame, the zone with
# its two corners and the fragment's base point.
convert -size 120x150 xc:white -stroke black -fill none -draw 'rectangle 4,4 115,145' \
    -draw 'rectangle 90,120 115,145' -stroke blue -strokewidth 1 -draw 'rectangle 20,20 100,110' \
    -fill blue -draw 'circle 20,110 23,110' -draw 'circle 100,20 103,20' \
    -stroke red -fill red -draw 'circle 4,145 7,145' -strip PNG32:UserShtampZone.png
