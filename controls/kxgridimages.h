#pragma once
// The record indicators of the data grids, drawn here in black on a transparent ground, in this
// order: current record, record being edited, record being inserted, selected record, selected
// current record. The vertical grid's are 6 x 11 pixels (the arrow points right); the
// horizontal grid's are the same shapes turned to 11 x 6 (the arrow points down).

class TImageList;

const TImageList& VerticalGridIndicators();
const TImageList& HorizontalGridIndicators();
