-- パッケージ仕様部のサンプル
-- 公開する変数、プロシージャ、ファンクションを宣言します。

CREATE OR REPLACE PACKAGE sample_pkg
IS
  /* グローバル変数 */
  counter integer := 0;

  /* 公開するプロシージャとファンクション */
  PROCEDURE reset(p_start integer);
  FUNCTION next_value RETURN integer;
END sample_pkg;
