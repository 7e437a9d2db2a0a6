-- パッケージ本体のサンプル
-- 仕様部で宣言したプロシージャとファンクションを実装します。

CREATE OR REPLACE PACKAGE BODY sample_pkg
IS
  PROCEDURE reset(p_start integer)
  IS
  BEGIN
    counter := p_start;
  END;

  FUNCTION next_value RETURN integer
  IS
  BEGIN
    counter := counter + 1;
    RETURN counter;
  END;
END sample_pkg;
