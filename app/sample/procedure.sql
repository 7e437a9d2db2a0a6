-- プロシージャのサンプル
-- IN、OUT、INOUT の各引数を持つプロシージャです。CALL で呼び出します。

CREATE TABLE sample_log (
    id    integer,
    memo  text
);

-- IN 引数 p_id、OUT 引数 p_count、INOUT 引数 p_memo
CREATE PROCEDURE sample_add_log(IN p_id integer, OUT p_count integer, INOUT p_memo text)
LANGUAGE plpgsql
AS $$
BEGIN
    INSERT INTO sample_log VALUES (p_id, p_memo);
    SELECT count(*) INTO p_count FROM sample_log;
    p_memo := p_memo || ' (登録済み)';
END;
$$;

-- 呼び出し例: OUT 引数の位置には NULL を渡します
CALL sample_add_log(1, NULL, 'はじめの行');
