// The commands of engine_bench, one file each; BenchMain.cpp dispatches on argv[1].
#pragma once

int BenchScan(int argc, char** argv);
int BenchDump(int argc, char** argv);
int BenchList(int argc, char** argv);
int BenchSearch(int argc, char** argv);
int BenchRecover(int argc, char** argv);
int BenchScale(int argc, char** argv);
int BenchRequest(int argc, char** argv);
