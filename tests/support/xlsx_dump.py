#!/usr/bin/python3
"""Prints a workbook as JSON, read with openpyxl, for tests.

xlsx_dump.py FILE                 every sheet: cells, formats, fills, merges, widths, heights
xlsx_dump.py FILE --sheet NAME    only that sheet
xlsx_dump.py FILE --last-row      read-only pass over the active (or --sheet) sheet: its
                                  row count and the values of its last row

Output: {"sheets": [names in order], "active": name, "data": {name: sheet}} where a sheet is
{"max_row", "max_column", "cells": {"A1": {"v": value, "t": type, "fmt": number format,
"fill": "FFRRGGBB" (solid fills only)}}, "merged": ["A3:C3"], "widths": {"A": 50.0},
"heights": {"3": 30.0}}. Types are openpyxl's: "s" text, "n" number, "b" boolean, "f" formula
(value "=A1*2"), "e" error, "d" date. With --last-row: {"sheets", "active", "max_row",
"last_row": [values]}.
"""

import argparse
import datetime
import json
import sys

import openpyxl


def plain(value):
    if isinstance(value, (datetime.date, datetime.datetime, datetime.time)):
        return value.isoformat()
    return value


def dump_sheet(ws):
    cells = {}
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is None and cell.number_format == "General" and not cell.has_style:
                continue
            entry = {"v": plain(cell.value), "t": cell.data_type, "fmt": cell.number_format}
            fill = cell.fill
            if fill is not None and fill.fill_type == "solid" and fill.fgColor is not None:
                entry["fill"] = fill.fgColor.rgb if isinstance(fill.fgColor.rgb, str) else None
            cells[cell.coordinate] = entry
    widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
    heights = {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None}
    return {
        "max_row": ws.max_row,
        "max_column": ws.max_column,
        "cells": cells,
        "merged": sorted(str(r) for r in ws.merged_cells.ranges),
        "widths": widths,
        "heights": heights,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--sheet")
    parser.add_argument("--last-row", action="store_true")
    args = parser.parse_args()

    if args.last_row:
        wb = openpyxl.load_workbook(args.file, read_only=True)
        ws = wb[args.sheet] if args.sheet else wb.active
        last = None
        count = 0
        for row in ws.iter_rows(values_only=True):
            count += 1
            last = row
        out = {"sheets": wb.sheetnames, "active": wb.active.title, "max_row": count,
               "last_row": [plain(v) for v in (last or ())]}
    else:
        wb = openpyxl.load_workbook(args.file)
        names = [args.sheet] if args.sheet else wb.sheetnames
        out = {"sheets": wb.sheetnames, "active": wb.active.title,
               "data": {name: dump_sheet(wb[name]) for name in names}}
    json.dump(out, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
