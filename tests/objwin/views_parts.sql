-- Views, materialized views and partitioned tables that their windows show. Loaded by psql into
-- a database of its own, with the variables login and grp naming a login role and a group role
-- made for the run.

-- views

CREATE SCHEMA s;

CREATE TABLE s.base (
    id integer PRIMARY KEY,
    name varchar(20),
    "Note" text,
    at timestamp(3) with time zone,
    span interval day to second(2),
    price numeric(8, 2)
);
INSERT INTO s.base VALUES
    (1, 'one', 'it''s', '2024-01-02 03:04:05+00', '1 day', 1.50),
    (2, 'two', 'a;b', NULL, NULL, 20.00),
    (3, 'three', '三', NULL, NULL, NULL);

CREATE VIEW s.v_opt WITH (security_barrier = true, check_option = local) AS
    SELECT id, name AS c, "Note", at, span, price FROM s.base WHERE id > 0;
COMMENT ON VIEW s.v_opt IS 'the view''s comment';
COMMENT ON COLUMN s.v_opt.id IS 'it''s the key';
COMMENT ON COLUMN s.v_opt."Note" IS '備考';
GRANT SELECT ON s.v_opt TO :"grp" WITH GRANT OPTION;

CREATE VIEW s.v_inv WITH (security_invoker = true) AS SELECT id, name FROM s.base;

CREATE VIEW s.v_dep AS SELECT id, c FROM s.v_opt WHERE c <> 'x;y';

CREATE VIEW s.v_long AS SELECT
    id AS a_rather_long_column_name_number_01,
    id AS a_rather_long_column_name_number_02,
    id AS a_rather_long_column_name_number_03,
    id AS a_rather_long_column_name_number_04,
    id AS a_rather_long_column_name_number_05,
    id AS a_rather_long_column_name_number_06,
    id AS a_rather_long_column_name_number_07,
    id AS a_rather_long_column_name_number_08,
    id AS a_rather_long_column_name_number_09,
    id AS a_rather_long_column_name_number_10,
    id AS a_rather_long_column_name_number_11,
    id AS "A Rather Long Column Name ""12"""
FROM s.base;

CREATE SCHEMA "Mixed Case";
CREATE VIEW "Mixed Case"."v""1" AS
    SELECT id AS "Odd ""col""", $q$it's; $q$::text AS "select" FROM s.base;
COMMENT ON VIEW "Mixed Case"."v""1" IS 'a "quoted" name';
COMMENT ON COLUMN "Mixed Case"."v""1"."Odd ""col""" IS 'x''; DROP VIEW s.v_opt; --';

-- materialized views
