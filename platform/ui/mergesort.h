#pragma once
// Stable merge sort that accepts any comparison, transitive or not.

#include <algorithm>
#include <cstddef>
#include <vector>

// Bottom-up merge sort; takes from the right run only when RightFirst(Right, Left) holds, so
// equal elements keep their order whatever the comparison does.
// Runs of 16 are first sorted by insertion, which moves an element only past elements it
// strictly precedes.
template <class T, class Less>
void StableMergeSort(std::vector<T>& V, Less RightFirst) {
    const size_t N = V.size();
    if (N < 2) return;
    size_t Width = 16;
    for (size_t Lo = 0; Lo < N; Lo += Width) {
        const size_t Hi = std::min(Lo + Width, N);
        for (size_t I = Lo + 1; I < Hi; ++I) {
            T X = V[I];
            size_t J = I;
            for (; J > Lo && RightFirst(X, V[J - 1]); --J) V[J] = V[J - 1];
            V[J] = X;
        }
    }
    if (Width >= N) return;
    std::vector<T> Buf(N);
    T* Src = V.data();
    T* Dst = Buf.data();
    for (; Width < N; Width *= 2) {
        for (size_t Lo = 0; Lo < N; Lo += 2 * Width) {
            const size_t Mid = std::min(Lo + Width, N), Hi = std::min(Lo + 2 * Width, N);
            size_t I = Lo, J = Mid, K = Lo;
            while (I < Mid && J < Hi) Dst[K++] = RightFirst(Src[J], Src[I]) ? Src[J++] : Src[I++];
            while (I < Mid) Dst[K++] = Src[I++];
            while (J < Hi) Dst[K++] = Src[J++];
        }
        std::swap(Src, Dst);
    }
    if (Src != V.data()) V.swap(Buf);
}
