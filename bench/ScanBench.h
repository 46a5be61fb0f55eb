// engine_bench's scan commands over a volume mapped to a drive letter.
#pragma once

// engine_bench scan <L> quick|deep: prints rows, deleted, folders and seconds.
int ScanCommand(char letter, bool deep);
// engine_bench dump <L> quick|deep OUT.tsv: scans, then writes every row reached
// from the root by listing folders, sorted by full path.
int DumpCommand(char letter, bool deep, const char* outputPath);
